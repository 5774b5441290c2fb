// Similarity between OTUs over any subset or weighting of the traits, from
// per-trait partial Gower similarities computed once.
//
// The partial array P holds, for every pair of OTUs (i, k) with k >= i (the
// diagonal included) and every trait j, w_j times the Gower similarity of i
// and k on trait j, or -999 when the pair cannot be compared on j. It is one
// contiguous block sized in size_t (only the upper triangle is stored, the
// traits of a pair side by side), so that averaging a subset walks memory in
// order and large sets of OTUs pass 2^31 cells.
//
// Conventions: OTUs and traits are 0-based; B is nOTU rows by nTraits columns
// (-999 missing) and is never changed. Type codes 1 binary, 2 nominal,
// 3 quantitative, 4 ordinal; a range of 0 is computed from the present values;
// a weight of 0 makes a trait's partials -999, a negative weight enters the
// partials as 1. Partials are rounded to float precision. The averages write
// the diagonal (1) and the upper triangle of S only; the lower triangle keeps
// what it held. They allocate nothing. A pair no trait compares stays -999
// in the average; FillUndefinedPairs gives it the mean of the others.
//
// The older members start from state codes: one string per OTU, two
// characters per trait (characters 2j and 2j+1 for trait j), read as a
// decimal number (a leading blank skipped; no number gives 0; a string that
// ends early gives 0 for the traits beyond its end).
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/arrays.hpp"

template <class T>
class PartialSimilarityArray {
 public:
  PartialSimilarityArray() = default;
  PartialSimilarityArray(int nOTU, int nTraits);

  int otus() const { return nOTU_; }
  int traits() const { return nTraits_; }
  // The nTraits partials of the pair (i, k), k >= i.
  T* Pair(int i, int k) { return cells_.get() + Offset(i, k); }
  const T* Pair(int i, int k) const { return cells_.get() + Offset(i, k); }
  T& operator()(int i, int k, int j) { return Pair(i, k)[j]; }
  T operator()(int i, int k, int j) const { return Pair(i, k)[j]; }

 private:
  struct Release {
    void operator()(T* p) const { free1D(p); }
  };
  std::size_t Offset(int i, int k) const {
    return (rowStart_[static_cast<std::size_t>(i)] + static_cast<std::size_t>(k - i)) *
           static_cast<std::size_t>(nTraits_);
  }
  int nOTU_ = 0;
  int nTraits_ = 0;
  std::vector<std::size_t> rowStart_;  // pair number of (i, i)
  std::unique_ptr<T[], Release> cells_;
};

// Fills P from the trait matrix B (nOTU x nTraits). `doubleAbsence` is the
// binary double-absence option, the preference countDoubleAbsence (1: 0
// against 0 is a match, 0: not compared).
void gower_similarityPartial(int nTraits, float** B, int nOTU, PartialSimilarityArray<float>& P, const int* types,
                             const float* ranges, const float* weights, int doubleAbsence);
void gower_similarityPartial(int nTraits, float** B, int nOTU, PartialSimilarityArray<double>& P, const int* types,
                             const float* ranges, const float* weights, int doubleAbsence);
// The same from state codes (nOTU strings).
void gower_similarityPartial_OLD(int nTraits, char** codes, int nOTU, PartialSimilarityArray<float>& P, int* types,
                                 float* ranges, float* weights, int doubleAbsence);

// S[i][k] (k > i) = the mean of the partials of the traits with flags[j] == 1
// that are not -999, summed and counted in double; -999 when there is none
// (or no trait). The float-result members divide in float, the double one in
// double. Each member returns the number of pairs left at -999.
int gower_similarityAverage(int nTraits, int nOTU, const PartialSimilarityArray<float>& P, float** S,
                            const int* flags);
int gower_similarityAverage(int nTraits, int nOTU, const PartialSimilarityArray<double>& P, float** S,
                            const int* flags);
int gower_similarityAverage(int nTraits, int nOTU, const PartialSimilarityArray<double>& P, double** S,
                            const int* flags);
// S[i][k] (k > i) = the sum of the partials over the traits of weight > 0
// whose partial is not -999, divided by the sum of their weights (both taken
// to float before dividing): the weighted Gower similarity. -999 when no
// trait counts; returns the number of such pairs.
int gower_similarityAverage(int nTraits, int nOTU, const PartialSimilarityArray<double>& P, float** S,
                            const float* weights);

// The pairs of OTUs that no trait compares (-999 in the upper triangle of S,
// k > i: no trait in common, or only binary double absences not counted) have
// an unknown resemblance. Each takes the mean of the pairs that have one (the
// other cells k > i of the n OTUs, summed in double, rounded once to S's
// element type): one neutral value that every use of S reads alike (the
// belonging U and X, the crisp types, the Rao entropy through its own rule
// d = 1 - s or sqrt(1 - s)). With no pair defined there is no mean: every pair
// takes `identical`, the resemblance of an OTU with itself (1 for a
// similarity, 0 for a distance), so that the traits set no OTU apart.
// Returns the number of pairs filled; S is left as it is when none is -999.
// Only the upper triangle is read and written.
int FillUndefinedPairs(int n, float** S, float identical);
int FillUndefinedPairs(int n, double** S, double identical);
// The report's count of those pairs among the n(n - 1)/2 pairs of n OTUs:
// the format takes the count (int) and the pairs (long long).
inline constexpr char kUndefinedOtuPairsFormat[] =
    "OTU pairs without a trait in common, given the mean similarity of the others: %d of %lld";
// The line of that count ("\n" ended) on fp; nothing when it is 0.
void PrintUndefinedOtuPairs(std::FILE* fp, int undefined, int n);

// The whole weighted Gower similarity (both triangles, diagonal 1) of n rows
// of state codes, through GowerMVOpt with the double-absence option opt.
void gower_similarity(int nTraits, char** codes, int n, double** S, int* types, float* ranges, float* weights,
                      int opt);
void gower_similarity(int nTraits, char** codes, int n, float** S, int* types, float* ranges, float* weights,
                      int opt);

// output[j][i] (traits by OTUs) = the value of trait j of OTU i read from its
// state code. When the label of the trait (labels[traitNumbers[j] - 1]) is
// exactly "sp", the two characters are written as signed decimal character
// codes one after the other and that text is read as the number (a and b
// give 9798). A trait number outside 1..nTraits has no label.
void Copy_hcsm_traitData(int nTraits, int nOTU, char** codes, float** output, const int* traitNumbers,
                         char** labels);

// The value of trait j in a state-code string, as the older members read it.
float StateCodeValue(const char* code, int j);
