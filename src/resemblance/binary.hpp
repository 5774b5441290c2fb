// Similarity coefficients between objects described by binary variables
// (presence 1, absence 0), from the four joint frequencies of their 2 x 2
// table, and the simple matching coefficient for variables of any kind.
//
// Conventions: x holds n objects (rows) by p variables, indices from 0. Every
// member writes s[i][j] for j >= i (the diagonal included), row by row, and
// leaves the lower triangle as it was. Only values exactly 0 or exactly 1
// enter the joint frequencies; any other value (-999 and NaN included) is left
// out of the table. SimpleMatching compares values of any kind and skips -999
// (a NaN is compared and never matches). A coefficient with an empty
// denominator is 0.
// Precision: members with a float result divide in float, except Ochiai and
// MeanSquareContingency, which form their quotient in double; members with a
// double result divide in double. Products of the counts are formed in 64-bit
// integers (or in double for the squared numerator), so any p is safe.
#pragma once

// a (1 and 1), b (1 and 0), c (0 and 1), d (0 and 0) over the p positions,
// the first value taken from x. All four are 0 when p <= 0.
void JointFreq(int p, float* x, float* y, int* a, int* b, int* c, int* d);
void JointFreq(int p, double* x, double* y, int* a, int* b, int* c, int* d);

// a / (a + b + c).
void Jaccard(int n, int p, float** x, float** s);
void Jaccard(int n, int p, float** x, double** s);
void Jaccard(int n, int p, double** x, double** s);
// Equal values / compared values (pairs with -999 on either side are not
// compared).
void SimpleMatching(int n, int p, float** x, float** s);
void SimpleMatching(int n, int p, float** x, double** s);
void SimpleMatching(int n, int p, double** x, double** s);
// a / (a + b + c + d): the share of joint presences among the counted
// variables.
void SokalMichener(int n, int p, float** x, float** s);
void SokalMichener(int n, int p, float** x, double** s);
void SokalMichener(int n, int p, double** x, double** s);
// a / sqrt((a + b)(a + c)).
void Ochiai(int n, int p, float** x, float** s);
void Ochiai(int n, int p, float** x, double** s);
void Ochiai(int n, int p, double** x, double** s);
// 2a / (2a + b + c).
void Sorensen(int n, int p, float** x, float** s);
void Sorensen(int n, int p, float** x, double** s);
void Sorensen(int n, int p, double** x, double** s);
// (ad - bc)^2 / ((a + b)(c + d)(a + c)(b + d)), the squared phi coefficient;
// 0 when a margin is empty.
void MeanSquareContingency(int n, int p, float** x, float** s);
void MeanSquareContingency(int n, int p, float** x, double** s);
void MeanSquareContingency(int n, int p, double** x, double** s);
