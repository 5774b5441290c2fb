// Information in contingency tables of counts or abundances: Rényi entropies
// of the joint distribution and of its row and column margins over a range of
// orders, the mutual entropy with Rajski's distance and the coherence
// coefficient, the Rényi mutual entropy (divergence from independence) of a
// two-way table, and the three-way forms.
//
// Conventions: T is an n x p row-pointer matrix (three-way: n x p x q,
// T[i][j][k]), indices from 0, cells non-negative. Natural logarithms. The MV
// members leave cells equal to -999 out of every total and sum; the others
// take -999 as a number (a negative share, which no sum takes).
// Orders: a0, a0 + step, a0 + 2 step, ... while the running value, formed by
// repeated addition in the precision of the order type, is <= a1. Order 1
// (exact equality) selects the Shannon forms. EntropyOrders gives the count;
// the range members write exactly that many entries into each output vector
// and return it. The range is empty when a0 > a1 or a bound is NaN, and when
// step is not > 0 with a0 < a1; with step not > 0 and a0 == a1 it holds the
// one order a0. The running value stopping short of growing ends the range,
// and so does the count kMaxEntropyOrders.
// Values left undefined by the formulas are NaN, never infinite: every entropy
// of a table whose total is not > 0; a zero sum at an order other than 1;
// Rajski's distance and the coherence when Hj is 0 (and I is not < 0). An
// empty table (a side below 1) has mutual entropy 0 at order 1 and NaN at
// other orders.
// Precision: the members with float outputs keep totals, shares, sums and
// the running order in float; the others keep totals, shares and sums in
// double. Work storage is allocated per call and released before return;
// entropy_tables:: holds the forms on a caller's workspace.
#pragma once

inline constexpr int kMaxEntropyOrders = 1 << 20;

int EntropyOrders(float a0, float a1, float step);
int EntropyOrders(double a0, double a1, double step);

// Hj, Hc, Hr at each order of the range; returns the number of orders.
int Entropy(int n, int p, float** T, float* Hj, float* Hc, float* Hr, float a0, float a1, float step);
int Entropy(int n, int p, float** T, double* Hj, double* Hc, double* Hr, float a0, float a1, float step);
int EntropyMV(int n, int p, float** T, float* Hj, float* Hc, float* Hr, float a0, float a1, float step);
int EntropyMV(int n, int p, float** T, double* Hj, double* Hc, double* Hr, float a0, float a1, float step);
int EntropyMV(int n, int p, double** T, double* Hj, double* Hc, double* Hr, double a0, double a1, double step);

// The entropies and, per order, I = Hr + Hc - Hj (when I < 0: I = 0, d = 1,
// coh = 0), d = 1 - I / Hj and coh = sqrt(1 - d^2).
int Entropy_(int n, int p, float** T, float* Hj, float* Hc, float* Hr, float* I, float* d, float* coh, float a0,
             float a1, float step);
int Entropy_(int n, int p, float** T, double* Hj, double* Hc, double* Hr, double* I, double* d, double* coh,
             float a0, float a1, float step);
int Entropy_MV(int n, int p, float** T, float* Hj, float* Hc, float* Hr, float* I, float* d, float* coh, float a0,
               float a1, float step);
int Entropy_MV(int n, int p, float** T, double* Hj, double* Hc, double* Hr, double* I, double* d, double* coh,
               float a0, float a1, float step);
int Entropy_MV(int n, int p, double** T, double* Hj, double* Hc, double* Hr, double* I, double* d, double* coh,
               double a0, double a1, double step);

// The coherence coefficient at one order (the double-order float-table
// members take the order in float).
float CoheCoef(int n, int p, float** T, float alpha);
double CoheCoef(int n, int p, float** T, double alpha);
float CoheCoefMV(int n, int p, float** T, float alpha);
double CoheCoefMV(int n, int p, float** T, double alpha);
double CoheCoefMV(int n, int p, double** T, double alpha);

// Hr and Hc at one order: float tables through Entropy_ (order in float),
// double tables through Entropy_MV.
double EntropyRows(int n, int p, float** T, double alpha);
double EntropyRows(int n, int p, double** T, double alpha);
double EntropyCols(int n, int p, float** T, double alpha);
double EntropyCols(int n, int p, double** T, double alpha);

// Rényi mutual entropy: ln(sum pi^a / (r c)^(a - 1)) / (a - 1), or at order 1
// the Shannon mutual information sum pi ln(pi / (r c)).
double MutualEntropy(int n, int p, float** T, float alpha);
double MutualEntropyMV(int n, int p, float** T, float alpha);
double MutualEntropyMV(int n, int p, double** T, double alpha);

// The same against E_ijk = AB_ij AC_ik BC_jk / (A_i B_j C_k), the table fixed
// by its two-way margins; missing cells left out. The float member keeps the
// sum of the terms in float.
double MutualEntropy3D_MV(int n, int p, int q, float*** T, float alpha);
double MutualEntropy3D_MV(int n, int p, int q, double*** T, double alpha);
// The same against full independence a_i b_j c_k.
double ThreeWayInteraction_MV(int n, int p, int q, float*** T, float alpha);

namespace entropy_tables {

// Margin workspace for tables up to rows x cols: rows and cols entries.
struct Margins {
  double* rows;
  double* cols;
};
// Two-way margins of a three-way table of up to side entries per dimension:
// a, b, c of side entries; ab, ac, bc side x side.
struct CubeMargins {
  double *a, *b, *c;
  double **ab, **ac, **bc;
};

// Coherence coefficient at one order (OT the output precision; the order is
// AT), mutual entropy and three-way mutual entropy on a caller's workspace.
template <bool MV, class OT, class TT, class AT>
OT Coherence(int n, int p, TT** T, AT alpha, Margins work);
template <bool MV, class TT>
double Mutual(int n, int p, TT** T, double alpha, Margins work);
template <class Acc, class TT>
double Mutual3D(int n, int p, int q, TT*** T, double alpha, CubeMargins work);

}  // namespace entropy_tables
