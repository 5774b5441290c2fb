// Sorting and ranking with ties in the numerical-recipes manner: sort2 sorts a
// vector and carries a companion vector along, indexx builds an index table,
// crank replaces sorted values by their ranks (mean rank for ties).
//
// Conventions: all arrays are 1-based (elements 1..n, element 0 neither read
// nor written). The sorts are quicksorts with median-of-three partitioning,
// straight insertion for ranges of fewer than 8 elements and an explicit stack
// of 50 entries (the only allocation); they are not stable above 7 elements.
// n < 2 returns at once (indexx still sets indx[1] = 1 for n = 1). A stack
// that would overflow ends the process through nrerror ("NSTACK too small in
// sort2." / "NSTACK too small in indexx."). Values are compared with < and >,
// so not-a-number values end up somewhere but never cause out-of-bounds
// access. -999 is an ordinary value.
#pragma once

// Sorts arr[1..n] ascending; brr[1..n] is rearranged alike.
void sort2(unsigned long n, int* arr, int* brr);
void sort2(unsigned long n, float* arr, float* brr);
void sort2(unsigned long n, double* arr, double* brr);

// indx[1..n] such that arr[indx[1]] <= ... <= arr[indx[n]]; arr unchanged.
void indexx(unsigned long n, float* arr, unsigned long* indx);

// w[1..n], ascending on entry, becomes the ranks, tied values (compared for
// exact equality) sharing their mean rank; *s = sum of t^3 - t over the groups
// of t ties. The mean rank is formed in double precision; the float form sums
// *s in single precision.
void crank(unsigned long n, float* w, float* s);
void crank(unsigned long n, double* w, double* s);
