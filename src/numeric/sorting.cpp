// The named forms of the one-based sorts: each is the generic form of
// numeric/sorting.hpp for its element types.
#include "numeric/sorting.hpp"

void sort2(unsigned long n, int* arr, int* brr) { sort2<int, int>(n, arr, brr); }
void sort2(unsigned long n, float* arr, float* brr) { sort2<float, float>(n, arr, brr); }
void sort2(unsigned long n, double* arr, double* brr) { sort2<double, double>(n, arr, brr); }

void indexx(unsigned long n, float* arr, unsigned long* indx) { indexx<float, unsigned long>(n, arr, indx); }

void crank(unsigned long n, float* w, float* s) { crank<float>(n, w, s); }
void crank(unsigned long n, double* w, double* s) { crank<double>(n, w, s); }
