// Dense matrix algebra on row-pointer matrices: products (plain, with missing
// values, restricted to selected output columns, weighted means), transposes,
// copies, trace, vector products, scalar multiples, a scaled sum and the
// mirroring of one triangle of a square matrix onto the other.
//
// Conventions
// - Matrices are indexed [row][column] from 0; sizes are int. Every routine
//   writes only into the output arrays the caller allocated with the stated
//   shape and allocates nothing. Outputs must not share storage with inputs.
// - Products take (rowsA, colsA, rowsB, colsB, A, B, C[, mask]) and fill C with
//   rowsA x colsB cells. They return 1 and leave C untouched when colsA !=
//   rowsB, else 0 (nothing is written when rowsA < 1 or colsB < 1; every cell
//   is 0 when colsA = rowsB = 0).
// - Every product skips each term whose A or B operand is missing (-999 in its
//   own type, base/missing.hpp), whether or not MV stands in its name. NaN
//   is present and propagates.
// - Precision: a term is computed in double when either operand is double,
//   else in float; the running sum of a cell lives in C's element type and is
//   rounded to it after every term, terms taken in index order.
// - Only MatrixProdMV(double A, float B, float C) writes -999: into a cell
//   with at least one skipped term whose sum is exactly 0.
// - Select forms: mask[j] == 1 selects output column j (any other value
//   leaves that column 0). The mask is required.
// - MatrixProdSelectMV_Adjust divides each selected cell by the sum of the B
//   values of its included terms; a cell whose divisor is 0 (no included term,
//   or B values summing to 0) is -999.
// - The routines other than the products treat -999 as an ordinary number,
//   except ScalarMatrixProd, which keeps missing cells missing.
#pragma once

// Products.
int MatrixProd(int rowsA, int colsA, int rowsB, int colsB, float** A, float** B, float** C);
int MatrixProd(int rowsA, int colsA, int rowsB, int colsB, double** A, double** B, double** C);
int MatrixProd(int rowsA, int colsA, int rowsB, int colsB, double** A, float** B, float** C);
int MatrixProd(int rowsA, int colsA, int rowsB, int colsB, double** A, double** B, float** C);

int MatrixProdMV(int rowsA, int colsA, int rowsB, int colsB, float** A, float** B, float** C);
int MatrixProdMV(int rowsA, int colsA, int rowsB, int colsB, double** A, double** B, double** C);
int MatrixProdMV(int rowsA, int colsA, int rowsB, int colsB, double** A, float** B, float** C);
int MatrixProdMV(int rowsA, int colsA, int rowsB, int colsB, float** A, double** B, double** C);
int MatrixProdMV(int rowsA, int colsA, int rowsB, int colsB, float** A, double** B, float** C);
int MatrixProdMV(int rowsA, int colsA, int rowsB, int colsB, double** A, float** B, double** C);
int MatrixProdMV(int rowsA, int colsA, int rowsB, int colsB, float** A, float** B, double** C);

int MatrixProdSelect(int rowsA, int colsA, int rowsB, int colsB, float** A, float** B, float** C, const int* mask);
int MatrixProdSelect(int rowsA, int colsA, int rowsB, int colsB, double** A, double** B, double** C, const int* mask);

int MatrixProdSelectMV(int rowsA, int colsA, int rowsB, int colsB, float** A, float** B, float** C, const int* mask);
int MatrixProdSelectMV(int rowsA, int colsA, int rowsB, int colsB, double** A, double** B, double** C,
                       const int* mask);
int MatrixProdSelectMV(int rowsA, int colsA, int rowsB, int colsB, double** A, float** B, float** C, const int* mask);
int MatrixProdSelectMV(int rowsA, int colsA, int rowsB, int colsB, double** A, float** B, double** C,
                       const int* mask);
int MatrixProdSelectMV(int rowsA, int colsA, int rowsB, int colsB, double** A, double** B, float** C,
                       const int* mask);

int MatrixProdSelectMV_Adjust(int rowsA, int colsA, int rowsB, int colsB, double** A, float** B, double** C,
                              const int* mask);

// Transposes and copies; nothing happens when the first size is below 1.
void TransposeMatrix(int n, int p, float** A, float** T);    // T (p x n)
void TransposeMatrix(int n, int p, double** A, double** T);  // T (p x n)
void TransposeMatrix(int n, int p, float** A, double** T);   // T (p x n), widened
// Transposes the n x n matrix A into B. The callers pass the same matrix
// twice: the transpose is then made in place and the diagonal is untouched.
void TransposeSqMatrix(int n, float** A, float** B);
void TransposeSqMatrix(int n, double** A, double** B);
void TransposeSqMatrix(int n, int** A, int** B);
void CopyMatrix(int n, int p, double** A, double** B);  // B = A
void CopyMatrix(int n, int p, float** A, float** B);

// Scalars, scaled and mirrored matrices.
float MatrixTrace(int n, float** A);     // 0 when n < 1
double MatrixTrace(int n, double** A);   // 0 when n < 1
float VectorProd(int n, float* x, float* y);    // -999 counts as a number
double VectorProd(int n, double* x, double* y);
float VectorProd(int n, float* x, int* y);      // y converted to float
// M[i][j] = x[i] * y[j]; returns 1 in every case.
int VectorOuterProd(int n, int p, double* x, double* y, double** M);
int VectorOuterProd(int n, int p, float* x, float* y, float** M);
// B = s * A, missing cells of A stay missing in B; returns 0.
int ScalarMatrixProd(int n, int p, float s, float** A, float** B);
int ScalarMatrixProd(int n, int p, double s, double** A, double** B);
// C = B * k + A; returns 1 and writes nothing when the shapes differ, else 0.
int MatrixSum(int rowsA, int colsA, int rowsB, int colsB, double** A, double** B, double** C, int k);
int MatrixSum(int rowsA, int colsA, int rowsB, int colsB, float** A, float** B, float** C, int k);
// M[j][i] = M[i][j] for i < j (upper triangle copied onto the lower one).
void UpperToLowerMatrix(int n, float** M);
void UpperToLowerMatrix(int n, double** M);
// M[i][j] = M[j][i] for i < j (lower triangle copied onto the upper one).
void LowerToUpperMatrix(int n, float** M);
void LowerToUpperMatrix(int n, double** M);
