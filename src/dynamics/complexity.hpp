// Complexity of abundance vectors: the mean length in bits of a Huffman code
// built on the relative abundances (total complexity L), and the analysis
// that reports, for every community of one hierarchy level, the Renyi
// entropy H, L and the structural complexity L - H and leaves them in the
// complexity side file (session name + "Complexity.txt").
//
// Conventions: Huffman arrays are 1-based (symbols 1..n, internal nodes from
// n + 1); abundance vectors are 0-based. Abundances become counts in
// millionths: c[i+1] = trunc(x[i] * 1e6 / T), the product in the vector's
// type and the division in double, T the sum of the positive abundances (1
// when there is none). An abundance that is not positive (-999 included) is
// absent: count 0, no code, no part in T. Fewer than three positive
// abundances give L = 0.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dynamics/dynamics_session.hpp"

// The code table hufmak fills. The caller provides the four arrays over the
// indices 1 .. 4n - 1 with codes and lengths zeroed.
struct huffcode {
  unsigned long* codes = nullptr;    // bit s set: step s from the leaf left a right child
  unsigned long* lengths = nullptr;  // code length in bits; 0 for a count of 0
  unsigned long* left = nullptr;     // children of the internal nodes
  unsigned long* right = nullptr;
  unsigned long nSymbols = 0;
  unsigned long topNode = 0;         // the root; nSymbols when no node was made
};

// Moves the heap entry at position i (1-based heap of m entries, smallest
// count w on top) down to its place. On equal counts the left child is
// taken and an entry stays above an equal one.
void hufapp(unsigned long* index, const unsigned long* w, unsigned long m, unsigned long i);
// Builds the Huffman code of the n counts c[1..n]. longestSymbol (0-based)
// and longestLength: the first symbol with the longest code. A single coded
// symbol gets length 0 (no node is made). Bits beyond 31 are not recorded in
// a code (its length still counts them).
void hufmak(const unsigned long* c, unsigned long n, unsigned long* longestSymbol, unsigned long* longestLength,
            huffcode* code);

// L of the vector x[0..n-1].
double ComplexityVector(int n, float* x);
double ComplexityVector(int n, double* x);
// L, and the code length of symbol j in lengthsOut[j - 1] (nothing copied
// when L is 0 by the early exits: n = 0 or fewer than three positive values).
double ComplexityVectorHuffCode(int n, float* x, unsigned long* lengthsOut);
double ComplexityVectorHuffCode(int n, double* x, unsigned long* lengthsOut);
// L of the vector of row totals of m (nRows x nCols).
double ComplexityRows(int nRows, int nCols, float** m);

// H (bits), L and S of the communities of one table [community][type].
struct ComplexityRowsResult {
  std::vector<double> entropyNats, entropyBits, total, structural;
};
// Every row of the nComm x nTypes table: negative cells count as 0 for both
// the entropy and the code; S = L - H(bits) when nTypes >= 3 (else 0), and
// S <= 1e-6 becomes 0.
ComplexityRowsResult ComplexityOfCommunities(int nComm, int nTypes, float** table, float alpha);

// The analysis: asks the level and alpha, reads the hierarchy tables, appends
// the report, writes the side file and sets hasComplexity.
void IFComplexity(const DynamicsSession& session);
