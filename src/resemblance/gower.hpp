// Gower similarity between objects described by variables of mixed kinds,
// with per-variable weights and the missing-value code -999.
//
// Conventions: x holds n objects (rows) by p variables (columns), indices from
// 0. Type codes per variable: 1 binary, 2 nominal, 3 quantitative, 4 ordinal
// (ordinal only in GowerMVOpt and GowerMVPartial_dAbsences); any other code
// counts for nothing. Ranges and weights are float, one per variable; a null
// weight array means every weight is 1. Sums and quotients are taken in
// double, differences in x's element type.
//
// Whole similarity (Gower, GowerMV, GowerMVOpt): both triangles of s are
// written and the diagonal is 1; a pair with nothing to compare keeps the
// value its upper cell held before the call, copied into the lower cell.
// Gower takes -999 as a number; the MV members skip a pair with -999 on either
// side. Binary 0 against 0 is not compared, except in GowerMVOpt with opt not
// 0, where it is a match. GowerMVOpt replaces every ordinal column of the
// caller's x by the midranks of its present values and always recomputes the
// ranges (the range argument is neither read nor written); Gower and GowerMV
// use the caller's ranges when the pointer is not null.
//
// Partial similarity of one variable (GowerMVPartial_dAbsences,
// GowerMVPartial): every cell (i, k), both triangles and the diagonal, gets
// the weighted partial value, rounded to float precision, or -999 when the
// pair cannot be compared. A given range of 0 is computed from the present
// values; a negative weight counts as 1; a weight of 0 makes every entry -999.
// Ordinal values (dAbsences only) are replaced in place by their midranks.
#pragma once

void Gower(int n, int p, int* type, float** x, float** s, float* range, float* weight);
void Gower(int n, int p, int* type, float** x, double** s, float* range, float* weight);
void GowerMV(int n, int p, int* type, float** x, float** s, float* range, float* weight);
void GowerMV(int n, int p, int* type, float** x, double** s, float* range, float* weight);
void GowerMVOpt(int n, int p, int* type, float** x, float** s, float* range, float* weight, int opt);
void GowerMVOpt(int n, int p, int* type, float** x, double** s, float* range, float* weight, int opt);
void GowerMVOpt(int n, int p, int* type, double** x, double** s, float* range, float* weight, int opt);

// Binary option opt: 1 counts 0 against 0 as a match, 0 gives -999 for it, any
// other value gives -999 for every binary entry.
void GowerMVPartial_dAbsences(int n, int type, float* x, float** s, float range, float weight, int opt);
void GowerMVPartial_dAbsences(int n, int type, float* x, double** s, float range, float weight, int opt);
// As the opt 0 form; ordinal variables give -999.
void GowerMVPartial(int n, int type, float* x, float** s, float range, float weight);
