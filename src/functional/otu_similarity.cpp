/*
 * Builds per-trait partial Gower similarities between OTUs into a packed upper-triangle array,
 * then averages them over flagged or weighted traits into a similarity matrix. Trait values come
 * either from the float matrix B or from two-character state codes read by StateCodeValue. Both
 * are transposed to traits by OTUs, so that each trait fills a float work matrix whose upper
 * triangle is copied into P. The averages mark with kMissing the pairs that no counted trait
 * compares, and FillUndefinedPairs can later replace those with the mean of the defined pairs. The
 * whole-matrix gower_similarity path bypasses P and calls GowerMVOpt directly.
 */
#include "functional/otu_similarity.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/missing.hpp"
#include "base/progress.hpp"
#include "resemblance/gower.hpp"

template <class T>
PartialSimilarityArray<T>::PartialSimilarityArray(int nOTU, int nTraits)
    : nOTU_(std::max(nOTU, 0)), nTraits_(std::max(nTraits, 0)), rowStart_(static_cast<std::size_t>(nOTU_)) {
  // Row i holds the n - i pairs (i, i) through (i, n - 1), so rowStart_ accumulates those lengths.
  // For n = 3 it is 0, 3, 5, giving 6 = n(n + 1)/2 pairs, and Offset(1, 2) = (3 + 1) * nTraits.
  // Negative counts were clamped to 0, which leaves an empty block.
  const std::size_t n = static_cast<std::size_t>(nOTU_);
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    rowStart_[i] = start;
    start += n - i;
  }
  cells_.reset(dim1<T>(static_cast<long>(arrays_detail::Product(start, static_cast<std::size_t>(nTraits_)))));
}

// The constructor is defined only here, so these two instantiations are the element types the rest
// of the program can build.
template class PartialSimilarityArray<float>;
template class PartialSimilarityArray<double>;

// Trait j occupies characters 2j and 2j+1. A string that ends earlier leaves those slots 0, so
// strtod reads one digit or nothing, and nothing gives 0. For "0312" and j = 1 the text read is
// "12", which gives 12. A null code or a negative j gives 0.
float StateCodeValue(const char* code, int j) {
  if (!code || j < 0) return 0;
  const std::size_t length = std::strlen(code);
  const std::size_t at = 2 * static_cast<std::size_t>(j);
  char pair[3] = {0, 0, 0};
  if (at < length) pair[0] = code[at];
  if (at + 1 < length) pair[1] = code[at + 1];
  return static_cast<float>(std::strtod(pair, nullptr));
}

namespace {

// A trait counts in the flag averages only when its flag equals this value exactly.
constexpr int kSelected = 1;

// The partials of every trait, one trait at a time: Bt holds the traits by
// OTUs (ordinal ranking acts on it, never on B); a float work matrix receives
// the partials of one trait (they are rounded to float precision anyway).
template <class T>
void PartialsFromTransposed(int nTraits, int nOTU, float** Bt, PartialSimilarityArray<T>& P, const int* types,
                            const float* ranges, const float* weights, int doubleAbsence) {
  // Clamping to P's own sizes keeps every write inside the block P allocated, even when the caller
  // passes larger counts.
  nOTU = std::min(nOTU, P.otus());
  nTraits = std::min(nTraits, P.traits());
  OwnedMatrix<float> work(nOTU, nOTU);
  for (int j = 0; j < nTraits; ++j) {
    // A null ranges array passes 0 for every trait and a null weights array passes 1.
    GowerMVPartial_dAbsences(nOTU, types[j], Bt[j], work.get(), ranges ? ranges[j] : 0.0f,
                             weights ? weights[j] : 1.0f, doubleAbsence);
    for (int i = 0; i < nOTU; ++i) {
      const float* row = work[i];
      // Only k >= i is copied, diagonal included, which is exactly the set P stores.
      for (int k = i; k < nOTU; ++k) P(i, k, j) = static_cast<T>(row[k]);
    }
  }
}

template <class T>
void PartialT(int nTraits, float** B, int nOTU, PartialSimilarityArray<T>& P, const int* types,
              const float* ranges, const float* weights, int doubleAbsence) {
  // Transposing puts each trait's values over all OTUs in one contiguous row, the form the
  // per-trait partial call receives.
  OwnedMatrix<float> Bt(nTraits, nOTU);
  for (int i = 0; i < nOTU; ++i) {
    HandleEventInfoWhere("gower_similarityPartial");
    for (int j = 0; j < nTraits; ++j) Bt[j][i] = B[i][j];
  }
  PartialsFromTransposed(nTraits, nOTU, Bt.get(), P, types, ranges, weights, doubleAbsence);
}

// S[i][k] (k > i) = the sum of the comparable partials of the traits that
// count, divided by the sum of their shares (share(j) > 0 counts the trait),
// both summed in double and divided in S's element type; -999 when no trait
// counts. The diagonal is 1. Returns the number of pairs at -999.
template <class T, class S, class Share>
int AverageT(int nTraits, int nOTU, const PartialSimilarityArray<T>& P, S** s, Share share) {
  HandleEventInfoWhere("gower_similarityAverage");
  nOTU = std::min(nOTU, P.otus());
  nTraits = std::min(nTraits, P.traits());
  int undefined = 0;
  for (int i = 0; i < nOTU; ++i) {
    s[i][i] = 1;
    for (int k = i + 1; k < nOTU; ++k) {
      const T* pair = P.Pair(i, k);
      double sum = 0, divisor = 0;
      for (int j = 0; j < nTraits; ++j) {
        const double w = share(j);
        // The test !(w > 0) also rejects a NaN share. A missing partial drops the trait for this
        // pair only, so the divisor can differ between pairs. With partials 0.5, missing and 0.25
        // and all shares 1, the sum is 0.75, the divisor is 2 and the result is 0.375.
        if (!(w > 0) || IsMissing(pair[j])) continue;
        sum += pair[j];
        divisor += w;
      }
      s[i][k] = divisor > 0 ? static_cast<S>(sum) / static_cast<S>(divisor) : kMissing<S>;
      // This counts the pairs just set to kMissing, which is the value the caller receives.
      undefined += !(divisor > 0);
    }
  }
  return undefined;
}

template <class T, class S>
int AverageFlagsT(int nTraits, int nOTU, const PartialSimilarityArray<T>& P, S** s, const int* flags) {
  // The result is the plain mean of the present partials of the selected traits, because each
  // counts with share 1.
  return AverageT(nTraits, nOTU, P, s, [flags](int j) { return flags[j] == kSelected ? 1.0 : 0.0; });
}

template <class S>
int FillUndefinedT(int n, S** s, S identical) {
  int undefined = 0;
  double sum = 0;
  long long defined = 0;
  for (int i = 0; i < n; ++i)
    for (int k = i + 1; k < n; ++k) {
      const S v = s[i][k];
      if (IsMissing(v)) {
        ++undefined;
        continue;
      }
      sum += static_cast<double>(v);
      ++defined;
    }
  // When nothing is missing, S is left exactly as it was.
  if (undefined == 0) return 0;
  // With defined cells 0.2 and 0.4 and one missing cell, the fill is 0.3, computed in double and
  // rounded once to S's type.
  const S fill = defined > 0 ? static_cast<S>(sum / static_cast<double>(defined)) : identical;
  for (int i = 0; i < n; ++i)
    for (int k = i + 1; k < n; ++k)
      if (IsMissing(s[i][k])) s[i][k] = fill;
  return undefined;
}

}  // namespace

void gower_similarityPartial(int nTraits, float** B, int nOTU, PartialSimilarityArray<float>& P, const int* types,
                             const float* ranges, const float* weights, int doubleAbsence) {
  PartialT(nTraits, B, nOTU, P, types, ranges, weights, doubleAbsence);
}
void gower_similarityPartial(int nTraits, float** B, int nOTU, PartialSimilarityArray<double>& P, const int* types,
                             const float* ranges, const float* weights, int doubleAbsence) {
  PartialT(nTraits, B, nOTU, P, types, ranges, weights, doubleAbsence);
}

void gower_similarityPartial_OLD(int nTraits, char** codes, int nOTU, PartialSimilarityArray<float>& P, int* types,
                                 float* ranges, float* weights, int doubleAbsence) {
  OwnedMatrix<float> Bt(nTraits, nOTU);
  for (int i = 0; i < nOTU; ++i) {
    HandleEventInfoWhere("gower_similarityPartial");
    for (int j = 0; j < nTraits; ++j) Bt[j][i] = StateCodeValue(codes[i], j);
  }
  PartialsFromTransposed(nTraits, nOTU, Bt.get(), P, types, ranges, weights, doubleAbsence);
}

int gower_similarityAverage(int nTraits, int nOTU, const PartialSimilarityArray<float>& P, float** S,
                            const int* flags) {
  return AverageFlagsT(nTraits, nOTU, P, S, flags);
}
int gower_similarityAverage(int nTraits, int nOTU, const PartialSimilarityArray<double>& P, float** S,
                            const int* flags) {
  return AverageFlagsT(nTraits, nOTU, P, S, flags);
}
int gower_similarityAverage(int nTraits, int nOTU, const PartialSimilarityArray<double>& P, double** S,
                            const int* flags) {
  return AverageFlagsT(nTraits, nOTU, P, S, flags);
}

int gower_similarityAverage(int nTraits, int nOTU, const PartialSimilarityArray<double>& P, float** S,
                            const float* weights) {
  return AverageT(nTraits, nOTU, P, S,
                  [weights](int j) { return weights[j] > 0 ? static_cast<double>(weights[j]) : 0.0; });
}

int FillUndefinedPairs(int n, float** S, float identical) { return FillUndefinedT(n, S, identical); }
int FillUndefinedPairs(int n, double** S, double identical) { return FillUndefinedT(n, S, identical); }

void PrintUndefinedOtuPairs(std::FILE* fp, int undefined, int n) {
  if (undefined <= 0) return;
  const long long otus = n;
  // The pair count is computed in long long so that n(n - 1)/2 cannot overflow int. For n = 4 it
  // is 6.
  std::fprintf(fp, kUndefinedOtuPairsFormat, undefined, otus * (otus - 1) / 2);
  std::fputs("\n", fp);
}

namespace {

template <class S>
void WholeFromCodesT(int nTraits, char** codes, int n, S** s, int* types, float* ranges, float* weights, int opt) {
  // Unlike the partial path, x stays OTUs by traits, the layout passed to GowerMVOpt.
  OwnedMatrix<float> x(n, nTraits);
  for (int i = 0; i < n; ++i) {
    HandleEventInfoWhere("gower_similarity");
    for (int j = 0; j < nTraits; ++j) x[i][j] = StateCodeValue(codes[i], j);
  }
  GowerMVOpt(n, nTraits, types, x.get(), s, ranges, weights, opt);
}

}  // namespace

void gower_similarity(int nTraits, char** codes, int n, double** S, int* types, float* ranges, float* weights,
                      int opt) {
  WholeFromCodesT(nTraits, codes, n, S, types, ranges, weights, opt);
}
void gower_similarity(int nTraits, char** codes, int n, float** S, int* types, float* ranges, float* weights,
                      int opt) {
  WholeFromCodesT(nTraits, codes, n, S, types, ranges, weights, opt);
}

void Copy_hcsm_traitData(int nTraits, int nOTU, char** codes, float** output, const int* traitNumbers,
                         char** labels) {
  for (int i = 0; i < nOTU; ++i) {
    HandleEventInfoWhere("Copy_hcsm_traitData");
    const char* code = codes[i];
    const std::size_t length = code ? std::strlen(code) : 0;
    for (int j = 0; j < nTraits; ++j) {
      const int number = traitNumbers[j];
      // Trait numbers are 1-based, and only a number in 1..nTraits whose label is exactly "sp"
      // takes the character-code path. Every other trait is read as a decimal pair.
      const bool species =
          number >= 1 && number <= nTraits && labels && labels[number - 1] && std::strcmp(labels[number - 1], "sp") == 0;
      if (!species) {
        output[j][i] = StateCodeValue(code, j);
        continue;
      }
      const std::size_t at = 2 * static_cast<std::size_t>(j);
      // The characters are read as signed, so a byte above 127 prints as a negative number. A slot
      // past the end of the string gives 0, so a lone "a" becomes the text "970".
      const signed char a = at < length ? static_cast<signed char>(code[at]) : 0;
      const signed char b = at + 1 < length ? static_cast<signed char>(code[at + 1]) : 0;
      char text[16];
      // Two codes of at most four characters each, such as "-128", fit easily in 16 bytes.
      std::snprintf(text, sizeof text, "%d%d", a, b);
      output[j][i] = static_cast<float>(std::strtod(text, nullptr));
    }
  }
}
