// The evaluation pieces that the trait-ranking criteria share: the ecosystem
// resemblance DE (and DC of a co-variable), the community matrix W0, the
// trait matrix B', the community trait averages T (unit-summed W times B',
// through the functional analysis' CommunityWeightedMeans) and their
// resemblance DT, the matrix correlation r(A, B) between community
// resemblances, the OTU resemblance S of a subset (from the functional
// analysis' partial Gower similarities) with its monothetic groups and
// dendrogram, and the loop over the numbers of types g with the belonging U,
// the composition of types X = W0 U and its resemblance DX
// (NominalReseNonHier). Also the printing of structures-file blocks.
//
// Conventions
// - Row-pointer matrices, indices from 0; resemblance matrices between
//   communities or OTUs are filled in their upper triangle (i < j) with the
//   diagonal; missing value -999.
// - Everything is allocated when a piece is set up (once per search); the
//   per-subset calls allocate nothing of their own (the belonging and
//   clustering routines of the group library keep small work vectors, and
//   the chord distance, community resemblance option 10, a work matrix).
// - The pieces read the search's context (traitrank/ranking_settings.hpp)
//   they are given when they are set up; they change none of it but the
//   refreshed trait ranges.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "base/arrays.hpp"
#include "base/missing.hpp"
#include "base/printing.hpp"
#include "functional/otu_similarity.hpp"
#include "groups/fusion_records.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/present_product.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/ecosystem_dissimilarity.hpp"
#include "resemblance/matrix_comparison.hpp"
#include "resemblance/partial_correlation.hpp"
#include "resemblance/rv_procrustes.hpp"
#include "resemblance/spread.hpp"
#include "traitrank/ranking_settings.hpp"
#include "traitrank/search.hpp"

// ---- structures-file blocks -------------------------------------------------

// A resemblance matrix in use in its upper triangle, printed as a lower half
// with the diagonal ("%.*g\t", sDigits) by transposing it in place and back.
template <class T>
void PrintResemblanceBlock(const RankingContext& ctx, std::FILE* fp, int n, T** m) {
  TransposeSqMatrix(n, m, m);
  PrintLowerHalfMatrixTab(fp, n, m, ctx.settings.print.digits);
  TransposeSqMatrix(n, m, m);
}
// A matrix, aligned, sDigits, wrapped at maxColsPrint.
template <class T>
void PrintMatrixBlock(const RankingContext& ctx, std::FILE* fp, int rows, int cols, T** m) {
  PrintMatrix(fp, rows, cols, m, ctx.settings.print.digits, 0, ctx.settings.print.maxColumns);
}

// ---- E4: matrix correlations ------------------------------------------------

// r(A, B) between community resemblances is CommunityCorr, and against a
// fixed side FixedCommunityCorr (resemblance/matrix_comparison.hpp), with the
// trait ranking's rule: a -999 pair of two communities gives 0.

// ---- step 2: ecosystem resemblance ------------------------------------------

inline bool Covariable(const RankingContext& ctx);

// The E copy (communities x variables, the first nenv - 1 with a co-variable,
// never overwritten), DE from it by optEnvVarType, and with the co-variable
// its own column and DC from it by the same rule with its own type.
template <class TE, class TD>
struct EcosystemData {
  int variables = 0;
  bool covariable = false;
  OwnedMatrix<TE> E;   // ncsm x variables (standardised in place by rules 2, 4 and 5)
  OwnedMatrix<TD> DE;  // ncsm x ncsm
  OwnedMatrix<TE> C;   // ncsm x 1
  OwnedMatrix<TD> DC;  // ncsm x ncsm
};

// Builds the data from env, envVarType, optEnvVarType, temEnvQual,
// countDoubleAbsence and optCoVariable, and writes the structures blocks
// (DE's heading names the communities `communityWord`, "communities" or
// "relevés").
template <class TE, class TD>
void BuildEcosystem(const RankingContext& ctx, EcosystemData<TE, TD>& eco, std::FILE* structures,
                    const char* communityWord);
// The data alone (with the co-variable when `covariable`), formed over the
// communities not in `leftOut` (ascending): the standardisation, Gower's
// ranges and ranks of E and C are those of the others alone
// (EcosystemDissimilarityOver), the rows of E and C and the pairs of DE and
// DC of a community left out -999. With none left out it is BuildEcosystem's
// data. The matrices are made once and kept for the next call.
template <class TE, class TD>
void FormEcosystem(const RankingContext& ctx, EcosystemData<TE, TD>& eco, bool covariable,
                   const std::vector<int>& leftOut);
// The same in the caller's storage `work` (nothing allocated once the
// matrices are made); without `distances` E alone (EcosystemVariablesOver):
// DE, C and DC are not formed.
template <class TE, class TD>
void FormEcosystem(const RankingContext& ctx, EcosystemData<TE, TD>& eco, bool covariable,
                   const std::vector<int>& leftOut, EcosystemOverWork<TE, TD>& work, bool distances);
// Whether the context's ecosystem variables are taken as they are
// (EcosystemTakenAsIs): E and C over some communities are then their rows,
// DE and DC over them their pairs, of the matrices over all.
bool EcosystemAsIs(const RankingContext& ctx);

// What a criterion reads of the ecosystem side over the communities a
// subset leaves: all of it; E alone (a congruence of E without a
// co-variable); or the fixed sides and r(CE) alone, correlated only with
// matrices that hold -999 at every pair of an emptied community (those
// pairs then leave each correlation whatever the fixed side holds there:
// with the variables taken as they are and no co-variable, the shared side
// gives the values of the side over the communities left, bit for bit).
enum class EcosystemReads { kAll, kVariables, kFixedSides };

namespace traitrank_detail {
// Counts a fixing of an ecosystem side's fixed sides over the communities a
// subset leaves (EcosystemFormed).
void CountSidesFixedAgain();
}  // namespace traitrank_detail

// Whether the ecosystem side over the communities a subset leaves, read by
// its fixed sides alone (kFixedSides) without a co-variable and formed
// again (not taken as it is), gives DE's rows as the correlations read them
// rather than hold DE: under the Euclidean rules, where DE (`bytes` an
// entry) would be large (over 1 MB). Its values are those of the DE held.
inline bool EcosystemRowsServe(const RankingContext& ctx, EcosystemReads reads, std::uint64_t bytes) {
  if (reads != EcosystemReads::kFixedSides || Covariable(ctx) || EcosystemAsIs(ctx)) return false;
  const bool gower = ctx.data.envKind == EcosystemKind::kQualitative ||
                     (ctx.data.envKind == EcosystemKind::kMixed && ctx.data.envHasNominal);
  const std::uint64_t c = static_cast<std::uint64_t>(std::max(ctx.data.nComm, 0));
  return !gower && bytes * c * c > (std::uint64_t{1} << 20);
}

// DE's rows over the communities not left out, formed from E over them
// (their rows -999 there) as a fixed side reads them: the Euclidean
// distance skipping -999, as DE holds it (for several pairs side by side
// from E's columns where no row kept holds a -999), -999 at a pair of a
// community left out.
template <class TE, class TD>
class EcosystemDistanceRows final : public FixedRows {
 public:
  void Over(int n, int p, TE** E, const std::vector<int>& leftOut) {
    n_ = n;
    p_ = p;
    E_ = E;
    out_.assign(static_cast<std::size_t>(std::max(n, 0)), 0);
    outList_.clear();
    for (int c : leftOut)
      if (c >= 0 && c < n && !out_[static_cast<std::size_t>(c)]) {
        out_[static_cast<std::size_t>(c)] = 1;
        outList_.push_back(c);
      }
    std::sort(outList_.begin(), outList_.end());
    if constexpr (!kWide) row_.resize(out_.size());
    wide_.resize(out_.size());
    sideBySide_ = true;
    for (int c = 0; c < n && sideBySide_; ++c)
      for (int k = 0; k < p && !out_[static_cast<std::size_t>(c)]; ++k)
        if (IsMissing(E[c][k])) sideBySide_ = false;
    if (!sideBySide_) return;
    if constexpr (std::is_same_v<TE, float>) {
      if (transposed_.rows() != p || transposed_.cols() != n) transposed_ = OwnedMatrix<TE>(p, n);
      for (int c = 0; c < n; ++c)
        for (int k = 0; k < p; ++k) transposed_[k][c] = E[c][k];
    } else if constexpr (kWide) {
      if (pairs_.rows() != n || pairs_.cols() != p) pairs_ = RowDistances(n, p, false);
      pairs_.TakeRows(E);
    } else {
      sideBySide_ = false;
    }
  }
  const double* Row(int a) override {
    double* wide = wide_.data();
    if (out_[static_cast<std::size_t>(a)]) {
      std::fill(wide + a + 1, wide + n_, kMissing<double>);
      return wide;
    }
    if constexpr (kWide) {
      // Into the row handed out.
      if (sideBySide_) pairs_.EuclideanRow(a, wide);
      else EucliDistMVRow(n_, p_, E_, a, wide);
    } else {
      if constexpr (std::is_same_v<TE, float>) {
        if (sideBySide_) EucliDistTransposedRow(n_, p_, transposed_.get(), a, row_.data());
        else EucliDistMVRow(n_, p_, E_, a, row_.data());
      } else {
        EucliDistMVRow(n_, p_, E_, a, row_.data());
      }
      const TD* row = row_.data();
      for (int b = a + 1; b < n_; ++b) wide[b] = static_cast<double>(row[b]);
    }
    // The pairs with a community left out.
    for (auto c = std::upper_bound(outList_.begin(), outList_.end(), a); c != outList_.end(); ++c)
      wide[*c] = kMissing<double>;
    return wide;
  }

 private:
  // E and DE in double: the rows formed where they are handed out.
  static constexpr bool kWide = std::is_same_v<TE, double> && std::is_same_v<TD, double>;
  int n_ = 0, p_ = 0;
  TE** E_ = nullptr;
  std::vector<char> out_;
  std::vector<int> outList_;  // the communities left out, ascending
  std::vector<TD> row_;
  std::vector<double> wide_;
  bool sideBySide_ = false;
  OwnedMatrix<TE> transposed_;  // E in single precision, transposed
  RowDistances pairs_;          // E in double: its columns
};

// Whether the upper triangle whose rows `rowOf(i)` gives (n x n) varies
// over the pairs (i, j), i < j, that `keep(i, j)` takes, by the rule of a
// fixed side (FixedCommunityCorr::FixedHasVariance of it with the other
// pairs -999): present pairs that vary beyond rounding
// (PairsVaryBeyondRoundingWhere), and always with fewer than 3 communities.
template <class RowOf, class Keep>
bool RowPairsVary(int n, RowOf&& rowOf, Keep&& keep) {
  return n < 3 || PairsVaryBeyondRoundingWhere(n, rowOf, keep);
}
// The same of D (n x n).
template <class TD, class Keep>
bool PairsVary(int n, TD** D, Keep&& keep) {
  return RowPairsVary(n, [D](int i) { return D[i]; }, keep);
}
// The same over the pairs of the communities not in `leftOut` (ascending).
template <class TD>
bool KeptPairsVary(int n, TD** D, const std::vector<int>& leftOut) {
  const auto kept = [&leftOut](int c) { return !std::binary_search(leftOut.begin(), leftOut.end(), c); };
  return PairsVary(n, D, [&kept](int i, int j) { return kept(i) && kept(j); });
}

// The ecosystem side as the criteria compare with it: the data of step 2, the
// fixed-side Mantel forms against DE and DC, r(DC, DE), and (when asked, with
// opt_ro 2 or 3) the fixed-side congruence with the E copy.
template <class TE, class TD>
struct FixedEcosystem {
  EcosystemData<TE, TD> data;
  FixedCommunityCorr de, dc;
  double rCE = 0;
  ConfigurationFixedSide congruence;

  void Build(const RankingContext& ctx, std::FILE* structures, const char* communityWord, bool congruenceMeasure) {
    BuildEcosystem(ctx, data, structures, communityWord);
    FixSides(ctx.data.nComm);
    if (congruenceMeasure)
      congruence.Fix(OptionCode(ctx.settings.correlation), ctx.data.nComm, data.variables, data.E.get());
  }
  // The same side over the communities not in `leftOut` (FormEcosystem),
  // `shared`'s variables with its co-variable: the fixed sides and r(CE)
  // over the pairs of the others; no congruence.
  // In the caller's storage, and of E alone where the criterion reads no
  // more (the fixed sides and r(CE) are then not formed).
  void BuildOver(const RankingContext& ctx, const FixedEcosystem& shared, const std::vector<int>& leftOut,
                 EcosystemOverWork<TE, TD>& work, EcosystemReads reads = EcosystemReads::kAll) {
    const bool all = reads != EcosystemReads::kVariables;
    rowsFormed_ = EcosystemRowsServe(ctx, reads, sizeof(TD));
    if (rowsFormed_) {
      // E alone; DE's rows formed as the fixed side reads them.
      FormEcosystem(ctx, data, false, leftOut, work, false);
      rows_.Over(ctx.data.nComm, data.variables, data.E.get(), leftOut);
      traitrank_detail::CountSidesFixedAgain();
      de.FixRows(ctx.data.nComm, &rows_);
      return;
    }
    FormEcosystem(ctx, data, shared.covariable(), leftOut, work, all);
    if (all) FixSidesAgain(ctx.data.nComm, reads == EcosystemReads::kFixedSides);
  }
  // The same side where the variables are taken as they are
  // (EcosystemAsIs), from `shared` without forming E or DE again: its E, DE,
  // C and DC with the rows and pairs of the communities in `leftOut` -999,
  // as FormEcosystem leaves them. `before` is the list this side was left
  // with by the last call (null on the first): only the rows of those and
  // of `leftOut` are copied. Then the fixed sides over the pairs left, and
  // r(CE), unless the criterion reads E alone.
  void LeaveOut(const RankingContext& ctx, const FixedEcosystem& shared, const std::vector<int>* before,
                const std::vector<int>& leftOut, EcosystemReads reads = EcosystemReads::kAll) {
    const int n = ctx.data.nComm;
    const bool all = reads != EcosystemReads::kVariables;
    const EcosystemData<TE, TD>& s = shared.data;
    const bool co = all && s.covariable;
    if (!before) {
      data.covariable = s.covariable;
      data.variables = s.variables;
      CopyOf(s.E, data.E, n, s.variables);
      if (all) CopyOf(s.DE, data.DE, n, n);
      if (co) {
        CopyOf(s.C, data.C, n, 1);
        CopyOf(s.DC, data.DC, n, n);
      }
    } else {
      for (int c : *before) {
        std::copy(s.E[c], s.E[c] + s.variables, data.E[c]);
        if (all) RestorePairs(s.DE, data.DE, n, c);
        if (co) {
          data.C[c][0] = s.C[c][0];
          RestorePairs(s.DC, data.DC, n, c);
        }
      }
    }
    for (int c : leftOut) {
      if (c < 0 || c >= n) continue;
      std::fill(data.E[c], data.E[c] + s.variables, kMissing<TE>);
      if (all) MissingPairs(data.DE, n, c);
      if (co) {
        data.C[c][0] = kMissing<TE>;
        MissingPairs(data.DC, n, c);
      }
    }
    if (all) FixSidesAgain(n, reads == EcosystemReads::kFixedSides);
  }
  bool covariable() const { return data.covariable; }
  // Whether DE varies over the pairs (i, j), i < j, that `keep(i, j)`
  // takes (PairsVary): read where it stands, or where the side forms its
  // rows as they are read (BuildOver), a row at a time.
  template <class Keep>
  bool DistancesVary(int n, Keep&& keep) const {
    if (!rowsFormed_) return PairsVary(n, data.DE.get(), keep);
    return RowPairsVary(n, [this](int a) { return rows_.Row(a); }, keep);
  }
  // The bytes it holds for the context (at most): the E copy, DE, and with
  // a co-variable C and DC, each fixed side (three matrices between
  // communities) and the congruence's.
  static std::uint64_t Bytes(const RankingContext& ctx) {
    const std::uint64_t c = static_cast<std::uint64_t>(std::max(ctx.data.nComm, 0));
    const std::uint64_t v = static_cast<std::uint64_t>(std::max(ctx.data.nEnv, 0));
    const std::uint64_t sides = Covariable(ctx) ? 2 : 1;
    return sizeof(TE) * c * (v + 1) + sides * (sizeof(TD) + 3 * 8) * c * c + 3 * 8 * c * (v + 1);
  }

 private:
  template <class M>
  static void CopyOf(const OwnedMatrix<M>& from, OwnedMatrix<M>& to, int rows, int cols) {
    if (to.rows() != rows || to.cols() != cols) to = OwnedMatrix<M>(rows, cols);
    for (int i = 0; i < rows; ++i) std::copy(from[i], from[i] + cols, to[i]);
  }
  static void RestorePairs(const OwnedMatrix<TD>& from, OwnedMatrix<TD>& to, int n, int c) {
    std::copy(from[c], from[c] + n, to[c]);
    for (int j = 0; j < n; ++j) to[j][c] = from[j][c];
  }
  // BuildOver's DE a row at a time (where rowsFormed_), which the fixed
  // side reads through a const side too.
  mutable EcosystemDistanceRows<TE, TD> rows_;
  bool rowsFormed_ = false;
  static void MissingPairs(OwnedMatrix<TD>& d, int n, int c) {
    for (int j = 0; j < n; ++j) d[c][j] = d[j][c] = j == c ? TD(0) : kMissing<TD>;
  }
  // Over the communities a subset leaves (counted for the tests).
  // `onValues`: every matrix the sides are correlated with holds -999 at
  // the pairs of the communities left out (kFixedSides), so that each
  // correlation takes the pairs present on both sides in two passes, and
  // the sides are fixed on their values alone.
  void FixSidesAgain(int n, bool onValues = false) {
    traitrank_detail::CountSidesFixedAgain();
    FixSides(n, onValues);
  }
  void FixSides(int n, bool onValues = false) {
    if (onValues) de.FixValues(n, data.DE.get());
    else de.Fix(n, data.DE.get());
    if (!data.covariable) return;
    if (onValues) dc.FixValues(n, data.DC.get());
    else dc.Fix(n, data.DC.get());
    rCE = CommunityCorr(n, data.DC.get(), data.DE.get());
  }
};

// The communities of the context that a trait subset can empty (each holds
// OTUs, and every one of them lacks a value of some weighted trait that the
// others lack too: a subset of such traits leaves all of them out), found
// once. None in the common case.
std::vector<int> EmptiableCommunities(const RankingContext& ctx);

// The communities a subset empties (CommunityEmptied: every OTU it holds
// without a value for any trait of the subset), for a criterion without
// types (TypeBuilder::EmptiedCommunities is the same set): only the
// emptiable communities are looked at, so that the common case costs
// nothing.
class SubsetEmptiedCommunities {
 public:
  explicit SubsetEmptiedCommunities(const RankingContext& ctx) : ctx(ctx), candidates_(EmptiableCommunities(ctx)) {}
  const std::vector<int>& Of(const TraitSubset& subset);

 private:
  const RankingContext& ctx;
  std::vector<int> candidates_, emptied_;
};

// A worker's ecosystem side over the communities a subset leaves: the
// shared side while none is left out; else E, DE, C, DC, their fixed sides
// and r(CE) over the others, only when the list of those left out changes.
// The list is the communities the subset empties, or for the statistics on
// T those joined to the communities without a value of T
// (TraitAverages::WithoutT). Where the variables are taken as they are, E
// and DE are not formed again: the shared ones with those communities' rows
// and pairs -999 (FixedEcosystem::LeaveOut); elsewhere they are formed
// again in the storage it keeps (FixedEcosystem::BuildOver). A criterion
// that reads E alone (Reads) has E alone formed. Every statistic of a
// subset that leaves communities out reads E, DE, C and DC from it, as it
// would on the data without those communities.
template <class Eco, class Traits>
bool EcosystemVariesOnT(const Eco& eco, const Traits& traits);

template <class TE, class TD>
class EcosystemLeft {
 public:
  // What the criterion reads (all of it unless told), before the first
  // subset.
  void Reads(EcosystemReads reads) {
    reads_ = reads;
    built_ = false;
  }
  // The side over the communities not in `leftOut` (ascending).
  const FixedEcosystem<TE, TD>& Over(const RankingContext& ctx, const FixedEcosystem<TE, TD>& shared,
                                     const std::vector<int>& leftOut) {
    servedShared_ = false;
    if (leftOut.empty()) return shared;
    if (SharedSidesServe(ctx, shared)) {
      // The values need nothing formed; whether DE varies over the pairs
      // kept is decided once for each list.
      if (!built_ || leftOut != key_) {
        keptVaries_ = KeptPairsVary(ctx.data.nComm, shared.data.DE.get(), leftOut);
        key_ = leftOut;
        built_ = true;
      }
      servedShared_ = true;
      return shared;
    }
    if (!built_ || leftOut != key_) {
      if (EcosystemAsIs(ctx)) eco_.LeaveOut(ctx, shared, built_ ? &key_ : nullptr, leftOut, reads_);
      else eco_.BuildOver(ctx, shared, leftOut, work_, reads_);
      key_ = leftOut;
      built_ = true;
    }
    return eco_;
  }
  // The side over the communities the last subset of `types` leaves with a
  // typed OTU.
  template <class Types>
  const FixedEcosystem<TE, TD>& Over(const RankingContext& ctx, const FixedEcosystem<TE, TD>& shared,
                                     const Types& types) {
    return Over(ctx, shared, types.EmptiedCommunities());
  }
  // Whether DE varies over the pairs of the communities the last Over kept,
  // `eco` the side it gave (the rule of EcosystemVaries): where the shared
  // side served a subset that empties communities, over the pairs of the
  // others alone, as the side formed over them would say.
  bool Varies(const FixedEcosystem<TE, TD>& eco) const {
    return servedShared_ ? keptVaries_ : eco.de.FixedHasVariance();
  }
  // The same for the statistics on T (EcosystemVariesOnT), `eco` the side
  // the last Over gave over the communities with a value of T: over the
  // pairs the last DT of `traits` defines, which leave out every pair of a
  // community left out where DT lacks a pair; elsewhere none is left out
  // but those the shared side's rule already judges (Varies).
  template <class Traits>
  bool VariesOnT(const FixedEcosystem<TE, TD>& eco, const Traits& traits) const {
    return traits.UncommonPairs() == 0 ? Varies(eco) : EcosystemVariesOnT(eco, traits);
  }
  // The bytes it can hold for the context when the criterion reads `reads`:
  // none when no community can be emptied (a community without a value of
  // T can: a subset of one of the traits its OTUs lack empties it); else
  // its E (and C) and, unless E alone is read, DE (and DC) with their fixed
  // sides; where E and DE are formed again (not taken as they are) the
  // block of the communities kept.
  static std::uint64_t Bytes(const RankingContext& ctx, EcosystemReads reads = EcosystemReads::kAll) {
    if (EmptiableCommunities(ctx).empty()) return 0;
    if (reads == EcosystemReads::kFixedSides && EcosystemAsIs(ctx) && !Covariable(ctx)) return 0;
    const std::uint64_t c = static_cast<std::uint64_t>(std::max(ctx.data.nComm, 0));
    const std::uint64_t v = static_cast<std::uint64_t>(std::max(ctx.data.nEnv, 0));
    const bool asIs = EcosystemAsIs(ctx);
    // The list of the rows kept, their pointers and the flags.
    std::uint64_t bytes = c * (sizeof(int) + sizeof(TE*) + 1) + sizeof(TE) * c * v;
    // DE's rows formed as they are read: one row of each type, the flags
    // and the list of the communities left out.
    if (EcosystemRowsServe(ctx, reads, sizeof(TD))) return bytes + sizeof(TE) * c * v + c * (sizeof(TD) + 8 + 1 + 4) + 4 * c;
    // Gower's rule forms D with E.
    const bool gower = ctx.data.envKind == EcosystemKind::kQualitative ||
                       (ctx.data.envKind == EcosystemKind::kMixed && ctx.data.envHasNominal);
    const bool block = !asIs && (reads != EcosystemReads::kVariables || gower);
    if (block) bytes += sizeof(TD) * c * c;
    if (reads == EcosystemReads::kVariables) return bytes;
    // DE and the fixed sides formed again (a co-variable's r(CE) among them).
    const std::uint64_t sides = Covariable(ctx) ? 2 : 1;
    // DE (DC) and each fixed side's values, deviations, weights and list;
    // a side that the criterion fixes on its values alone reads DE where it
    // stands (E's transposed copy beside it).
    if (reads == EcosystemReads::kFixedSides) return bytes + sizeof(TE) * c * v + sides * (sizeof(TD) * c * c + 4 * c);
    return bytes + sides * ((sizeof(TD) + 3 * 8) * c * c + 4 * c);
  }

 private:
  bool SharedSidesServe(const RankingContext& ctx, const FixedEcosystem<TE, TD>& shared) const {
    return reads_ == EcosystemReads::kFixedSides && !shared.covariable() && EcosystemAsIs(ctx);
  }
  EcosystemReads reads_ = EcosystemReads::kAll;
  bool built_ = false, servedShared_ = false, keptVaries_ = true;
  std::vector<int> key_;
  FixedEcosystem<TE, TD> eco_;
  EcosystemOverWork<TE, TD> work_;
};

namespace traitrank_detail {
// The number of times E, DE, and the fixed sides were formed again over the
// communities a subset leaves since the program started, by every worker.
struct EcosystemFormings {
  std::uint64_t variables = 0, distances = 0, sides = 0;  // E, DE, the fixed sides
};
EcosystemFormings EcosystemFormed();
}  // namespace traitrank_detail

// ---- step 3: community matrices ---------------------------------------------

// W0 (ncsm x tcst) = W transposed (W is cadat, OTUs x communities, unless
// `source` is given), unit row totals with optUnitTotalAdjust2.
template <class TW>
void BuildCommunityMatrices(const RankingContext& ctx, OwnedMatrix<TW>& W0, float** source = nullptr);

// ---- step 4: trait matrix ---------------------------------------------------

// B' = csm_Float with the columns of the traits whose weight is not above 0
// set to 0.
OwnedMatrix<float> BuildTraitMatrix(const RankingContext& ctx);
// The structures block of a trait matrix: the heading (with tcst and nch),
// the matrix and an empty line; nothing without a structures file.
void PrintTraitMatrixBlock(const RankingContext& ctx, std::FILE* structures, const char* heading, float** matrix);

// ---- E2 and E3: types -------------------------------------------------------

// S of a subset of traits from the partial similarities (the partials hold
// each trait's weight times its similarity): S[i][k] (k > i) = the sum of the
// listed traits' partials that are not -999 / the sum of those traits'
// weights (both summed in double, divided in float), -999 when no listed
// trait compares the pair; S[i][i] = 1; the lower triangle is not written.
// The weighted Gower similarity of the subset, walking its trait indices
// only; with every weight 1 it is the mean of gower_similarityAverage with
// the subset's flags. Allocates nothing. Returns the number of pairs at -999.
int SubsetGowerSimilarity(const PartialSimilarityArray<float>& P, const int* traits, int count,
                          const float* weights, float** S);
// The same over the OTUs `rows` (ascending) only: S[a][b] compares OTUs
// rows[a] and rows[b].
int SubsetGowerSimilarity(const PartialSimilarityArray<float>& P, const int* traits, int count,
                          const float* weights, float** S, const std::vector<int>& rows);

// How a criterion forms the types of OTUs.
struct TypeOptions {
  // Gower (partials of all traits) or Euclidean on 0..1-scaled traits.
  OtuResemblance otuResemblance = OtuResemblance::kGower;
  bool distance = false;       // S is a dissimilarity (flag passed to the group routines)
  ClusteringMethod clusterMethod = ClusteringMethod::kNone;  // none: the user's partition
  bool clusterAllOtus = false; // the dendrogram joins all OTUs (criterion 1) or the monothetic groups
  FuzzyMode fuzzy = FuzzyMode::kCrisp;  // crisp, or any other mode: fuzzy belonging
  int minGroups = 0;           // bounds of g with clustering
  int maxGroups = 0;
  bool communityResemblance = true;  // DX is computed
  CommunityResemblanceOption reseOpt = CommunityResemblanceOption::kEuclidean;  // community resemblance of DX
  bool keepS = false;          // S is formed even when nothing needs it (structures file)
  // An OTU without a value for any trait of the subset cannot be typed: it
  // is left out of S, U and X, each community's composition (W0, again at
  // unit totals with optUnitTotalAdjust2) taken over the OTUs that remain.
  bool leaveOutUntyped = false;
  // The criterion reads each community's composition over the typed OTUs
  // (TypedW0), which a worker then holds where some OTU is left out.
  bool typedComposition = false;
};

// The options of the settings: clusMethPoolCSTs, fuzzy, the bounds of g and
// rese_opt (the other fields keep their defaults).
TypeOptions SessionTypeOptions(const RankingContext& ctx);

// Each community's composition over the OTUs `kept` (ascending): W0's
// columns of them, at unit totals again where `unitTotals`, into `out`
// (communities x at least kept.size()).
template <class T>
void FormKeptComposition(int communities, T** W0, const std::vector<int>& kept, bool unitTotals, T** out);

template <class TW>
class TypeBuilder;
// A criterion's UndefinedOtuPairs: the pairs of the OTUs the listed subset
// types that `types` leaves undefined in S, when the value reads S (its
// types built with `valueOptions`, those of a search without a structures
// file, need S); none otherwise.
template <class TW>
OtuPairGaps UndefinedOtuPairsOf(const RankingContext& ctx, TypeBuilder<TW>& types, const TypeOptions& valueOptions,
                                const RankingTable::Entry& e);

// What the type builders of a search's workers share, built once and read
// by every worker: W0 (not owned), the user's partition, the partial
// similarities of every trait (Gower) or the 0..1-scaled traits
// (Euclidean), the OTUs that a subset can leave untyped and the product
// X = W0 U's lists of the OTUs present in each community.
template <class TW>
struct TypeBuilderPrepared {
  // W0 (ncsm x tcst) must outlive it. The user's partition is read from
  // partition_OTUs; the partial similarities are built from csm_Float,
  // chtype, chrange, weight and countDoubleAbsence, the scaled traits from
  // the trait matrix B'.
  TypeBuilderPrepared(const RankingContext& ctx, const TypeOptions& options, TW** W0, float** traitMatrix);
  TW** W0;
  int userGroups = 0;
  OwnedVector<int> user;
  PartialSimilarityArray<float> partials;
  OwnedMatrix<float> scaledTraits;
  std::vector<int> candidates;
  PresentRowProduct<TW> product;
  // The bytes it holds for the context and options (at most).
  static std::uint64_t Bytes(const RankingContext& ctx, const TypeOptions& options);
};

// The types of one subset. `TW` is the element type of W0.
template <class TW>
class TypeBuilder {
 public:
  // With its own prepared part (see TypeBuilderPrepared).
  TypeBuilder(const RankingContext& ctx, const TypeOptions& options, TW** W0, float** traitMatrix);
  // A worker's: reads `prepared` (built with the same options, which must
  // outlive it) and owns only what one subset writes.
  TypeBuilder(const RankingContext& ctx, const TypeOptions& options, const TypeBuilderPrepared<TW>& prepared);
  const TypeBuilderPrepared<TW>& Prepared() const { return prepared_; }
  // The bytes a worker's builder holds of its own (at most).
  static std::uint64_t WorkerBytes(const RankingContext& ctx, const TypeOptions& options);

  // E2 for the subset: S (when anything needs it) and, with clustering, the
  // monothetic groups and the dendrogram. With leaveOutUntyped the OTUs
  // without a value for any trait of the subset are left out first: S, the
  // partition, the monothetic labels and U then cover the otus() typed OTUs
  // (rows in ascending order of the OTUs kept), X and DX every community.
  // A pair of typed OTUs that no trait of the subset compares (Gower: no
  // partial; Euclidean: no trait present in both) takes the mean resemblance
  // of the other pairs of typed OTUs (FillUndefinedPairs), before the
  // clustering, U and the Rao entropy read S.
  void Resemblance(const TraitSubset& subset);
  // For a subset (a listed one, after the search): the OTUs it types and S
  // formed again, without the types; the pairs of typed OTUs S left
  // undefined (filled) and all the pairs of typed OTUs. {0, pairs} when S
  // is not formed.
  OtuPairGaps UndefinedPairs(const TraitSubset& subset);
  // E3 after Resemblance: for every g evaluated, the partition, U, X and
  // (when asked) DX are formed and visit(g) is called. With the user's
  // partition every subset is evaluated once, at its number of groups G
  // (none when G or the number of OTUs is below 2); with clustering g runs
  // from 2 within the bounds while below m, a single non-quantitative trait
  // taking g = m at once.
  template <class Visit>
  void ForEachTypeCount(const TraitSubset& subset, Visit&& visit);
  bool needsS() const { return needS_; }

  // The OTUs typed for the last subset (all of them unless some were left
  // out) and the rows of the trait matrix B of the typed OTUs.
  int otus() const { return typed_; }
  float** TypedTraitRows() const;
  // Each community's composition over the typed OTUs (W0 itself when every
  // OTU is typed; else W0's columns of the OTUs kept, again at unit totals
  // with optUnitTotalAdjust2): the abundances a statistic over the typed
  // OTUs pairs with S, U and the partition.
  // W0 over the OTUs kept is formed when first read after they change (only
  // the criteria that read it hold it: typedComposition).
  TW** TypedW0() const;
  // The OTUs kept (ascending) when some were left out.
  const std::vector<int>& KeptOtus() const { return kept_; }
  // The communities the last subset left without a typed OTU
  // (CommunityEmptied: each holds OTUs, all of them left out): they have no
  // composition over the typed OTUs, nor X, R, S, Z, Y or P formed from it,
  // and every statistic leaves them out, as their T already is: their pairs
  // under the Mantel correlation (DX holds -999 there), their rows under RV
  // and Procrustes. None unless some OTU is left out (the common case costs
  // nothing); made again only when the OTUs kept change.
  bool EmptiesCommunities() const { return typed_ < n_ && !emptied_.empty(); }
  const std::vector<int>& EmptiedCommunities() const { return EmptiesCommunities() ? emptied_ : none_; }
  // The other communities (ascending) when some are emptied.
  const std::vector<int>& CommunitiesLeft() const { return left_; }
  // True when some community is emptied and fewer than 3 are left: the
  // statistics over the communities left are not computable.
  bool TooFewCommunitiesLeft() const { return EmptiesCommunities() && left_.size() < 3; }
  // The observations of a statistic over the communities left (see
  // MinimumObservations): their pairs under the Mantel correlation, their
  // number under RV and Procrustes.
  int Observations(bool mantel) const {
    return CommunityObservations(mantel, EmptiesCommunities() ? static_cast<int>(left_.size()) : c_);
  }
  // -999 in the upper triangle of D (communities x communities) at every
  // pair of an emptied community.
  template <class M>
  void MarkEmptiedPairs(M** D) const {
    for (int e : EmptiedCommunities()) {
      for (int i = 0; i < e; ++i) D[i][e] = kMissing<M>;
      for (int j = e + 1; j < c_; ++j) D[e][j] = kMissing<M>;
    }
  }
  // `from` (communities x communities) without the pairs of the emptied
  // communities (-999 there) in a work matrix; `from` itself when none is
  // emptied.
  template <class M>
  M** WithoutEmptiedPairs(M** from) {
    if (!EmptiesCommunities()) return from;
    OwnedMatrix<M>& to = [&]() -> OwnedMatrix<M>& {
      if constexpr (std::is_same_v<M, float>) return withoutEmptiedF_;
      else return withoutEmptiedD_;
    }();
    if (to.rows() != c_) to = OwnedMatrix<M>(c_, c_);
    for (int i = 0; i < c_; ++i)
      for (int j = i; j < c_; ++j) to[i][j] = from[i][j];
    MarkEmptiedPairs(to.get());
    return to.get();
  }
  // The rows of `from` (communities x cols) of the communities left, in
  // work matrix `slot` (0 to 4).
  double** RowsLeft(double** from, int cols, int slot);
  int monotheticGroups() const { return m_; }    // m of the last subset
  // The pairs of typed OTUs the last S left undefined, filled with the mean
  // resemblance of the others.
  int lastUndefinedPairs() const { return undefined_; }
  int userGroups() const { return userGroups_; } // G of the user's partition
  bool clustering() const { return options_.clusterMethod != ClusteringMethod::kNone; }
  float** S() const { return S_; }
  float** Sm() const { return Sm_; }
  const int* monotheticLabels() const { return mono_.get(); }
  const int* partition() const { return partition_.get(); }
  double** U() const { return U_; }
  double** X() const { return X_; }
  double** DX() const { return DX_; }  // null without communityResemblance (no DX formed)

 private:
  // Partition, U, X and DX for g (kept from the previous subset when they
  // do not depend on it: crisp belonging to the user's partition).
  void FormTypes(int g);
  void CutPartition(int g);
  // S of the subset over the typed OTUs, its undefined pairs filled.
  void FormS(const TraitSubset& subset);
  // DX from X for g types: options 6 to 9 through the row distances
  // prepared for g columns (the same bits as NominalReseNonHier).
  void CommunityDistances(int g);
  // Decides the OTUs typed for the subset (leaveOutUntyped) and, when some
  // are left out, their rows and W0 over them.
  void TypeOtus(const TraitSubset& subset);

  TypeBuilder(const RankingContext& ctx, const TypeOptions& options,
              std::unique_ptr<const TypeBuilderPrepared<TW>> owned);
  const RankingContext& ctx;
  TypeOptions options_;
  // The shared part (owned when this builder prepared it) and its fields
  // under the names the evaluation reads them by.
  std::unique_ptr<const TypeBuilderPrepared<TW>> owned_;
  const TypeBuilderPrepared<TW>& prepared_;
  int n_ = 0;      // OTUs
  int c_ = 0;      // communities
  int m_ = 0;
  int undefined_ = 0;  // pairs of typed OTUs the last S left undefined (then filled)
  int userGroups_ = 0;
  bool needS_ = false;
  bool cacheable_ = false;
  int cachedG_ = -1;
  TW** W0_;
  const PartialSimilarityArray<float>& partials_;
  const OwnedMatrix<float>& scaledTraits_;
  const OwnedVector<int>& user_;
  const std::vector<int>& candidates_;
  const PresentRowProduct<TW>& product_;
  // What one subset writes.
  OwnedMatrix<float> S_, Sm_, Sq_;
  OwnedVector<int> mono_, partition_, cut_;
  std::unique_ptr<clusterReport[]> records_;
  std::vector<int> members_;
  std::unique_ptr<ClusterPartitionCutter> cutter_;
  OwnedMatrix<double> U_, X_, DX_;
  std::vector<std::optional<RowDistances>> distances_;  // by g
  // Leaving out the OTUs that cannot be typed: the OTUs lacking a value of
  // some weighted trait (the only ones that can be left out; none in the
  // common case, which then costs nothing), and for a subset that leaves
  // some out the OTUs kept, their rows and W0 over them with its product
  // (made again only when the OTUs kept change).
  int typed_ = 0;
  std::vector<int> kept_, keptW0Otus_;
  std::vector<char> leftOut_;
  std::vector<float*> keptTraits_, keptScaled_;
  mutable OwnedMatrix<TW> keptW0_;
  mutable bool keptW0Formed_ = false;
  PresentRowProduct<TW> keptProduct_;
  // The communities emptied by the OTUs kept and the others; with the
  // user's partition, the number of its labels among the OTUs kept.
  std::vector<int> emptied_, left_;
  const std::vector<int> none_;
  // With fuzzy belonging or a clustering, the typed OTUs' patterns of the
  // subset's missing traits (one label per pattern), when some OTU lacks
  // one: OTUs that lack different traits never count as one in U, nor pool
  // as identical before the clustering. Empty when no typed OTU lacks a
  // trait of the subset.
  std::vector<int> patterns_;
  int keptGroups_ = 0;
  OwnedMatrix<float> withoutEmptiedF_;
  OwnedMatrix<double> withoutEmptiedD_, rowsLeft_[5];
};

// The rows `rows` of `from` (cols columns) copied into `to` (made, or made
// again when too small: at most once for a caller that keeps it), which is
// returned.
template <class M>
M** CopyRows(const std::vector<int>& rows, M** from, int cols, OwnedMatrix<M>& to, int capacity) {
  if (to.rows() < capacity || to.cols() < cols) to = OwnedMatrix<M>(std::max(capacity, 1), std::max(cols, 1));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int j = 0; j < cols; ++j) to[static_cast<int>(r)][j] = from[rows[r]][j];
  return to.get();
}

// The RV or Procrustes congruence (measure `code`) of a configuration with a
// fixed one over the communities `rows` only (every configuration centred
// over them): NaN with fewer than 3. The fixed side is prepared again only
// when the rows, the fixed matrix or `key` (what the fixed matrix was formed
// from: the OTUs kept) change.
class CongruenceOverRows {
 public:
  template <class F, class M>
  double Coeff(int code, const std::vector<int>& key, const std::vector<int>& rows, int p, F** fixed, int q,
               M** moving) {
    const int m = static_cast<int>(rows.size());
    if (m < 3) return std::numeric_limits<double>::quiet_NaN();
    const void* matrix = static_cast<const void*>(fixed);
    if (code != code_ || p != p_ || matrix != fixed_ || rows != rows_ || key != key_) {
      code_ = code, p_ = p, fixed_ = matrix, rows_ = rows, key_ = key;
      side_.Fix(code, m, p, CopyRows(rows, fixed, p, fixedRows_<F>(), m));
    }
    return side_.Coeff(q, CopyRows(rows, moving, q, movingRows_<M>(), m));
  }

 private:
  template <class M>
  OwnedMatrix<M>& fixedRows_() {
    if constexpr (std::is_same_v<M, float>) return fixedF_;
    else return fixedD_;
  }
  template <class M>
  OwnedMatrix<M>& movingRows_() {
    if constexpr (std::is_same_v<M, float>) return movingF_;
    else return movingD_;
  }
  int code_ = 0, p_ = -1;
  const void* fixed_ = nullptr;
  std::vector<int> rows_, key_;
  ConfigurationFixedSide side_;
  OwnedMatrix<float> fixedF_, movingF_;
  OwnedMatrix<double> fixedD_, movingD_;
};

// The number of distinct labels of the user's partition (0 when it has fewer
// than tcst entries).
int UserPartitionGroups(const RankingContext& ctx);
// The columns of X at most, for a builder with these options: every OTU
// with a clustering, else the groups of the user's partition; at least 1.
std::uint64_t MostTypes(const RankingContext& ctx, const TypeOptions& options);

// ---- E1: trait averages -------------------------------------------------------

// The value of a statistic that needs T for a subset that forms none.
inline constexpr double kNoT = std::numeric_limits<double>::quiet_NaN();

// T of every trait of positive weight that is not nominal (the rule of
// CommunityMeanTraits; a nominal trait's column is 0), computed once (each
// column depends on its trait only), normalised to unit column length; per subset the
// selected columns, the subset's T with the other columns 0, and DT. With
// optUnitTotalAdjust1 T comes from the rows of W (cadat) unit-summed
// (CommunityWeightedMeans), else from W0 (trait totals).
// What T's workers share, built once and read by every worker: T of every
// weighted trait and its normalised form, the columns that enter T and those
// holding a -999, and for trait totals over the OTUs a subset types the
// OTUs lacking a value of some weighted trait, their columns of W0 and each
// community's total of W0.
template <class TT>
struct TraitAveragesPrepared {
  // W0: communities x OTUs; B': the trait matrix.
  template <class TW>
  TraitAveragesPrepared(const RankingContext& ctx, TW** W0, float** traitMatrix);
  OwnedMatrix<TT> raw, normalised;
  // Trait averages under RV or Procrustes: the normalised T less a constant
  // in each column, from the community means of each trait's values less its
  // mean over the OTUs (without the cancellation of centring T itself, so a
  // trait varying by a tiny part of its values keeps that variation in every
  // OTU order), for the coefficients, which centre it away; no rows
  // otherwise.
  OwnedMatrix<TT> centred;
  std::vector<int> ofT;
  // The traits of T without variation among the OTUs that have them and
  // reach a community (TraitsOfTVarying): a subset's statistics take its
  // other traits of T; a subset without any other forms no T (FormsT).
  std::vector<char> constant;
  bool anyConstant = false;
  std::vector<char> columnMissing;
  std::vector<int> totalsCandidates;
  OwnedMatrix<double> candidateW0;
  std::vector<double> rowTotals;
  // The bytes it holds for the context's communities, OTUs and traits (at
  // most: every OTU a candidate).
  static std::uint64_t Bytes(const RankingContext& ctx);
};

template <class TT>
class TraitAverages {
 public:
  // W0: communities x OTUs; B': the trait matrix (T prepared for this one).
  template <class TW>
  TraitAverages(const RankingContext& ctx, TW** W0, float** traitMatrix);
  // A worker's: reads `prepared` (which must outlive it) and owns only what
  // one subset writes.
  TraitAverages(const RankingContext& ctx, const TraitAveragesPrepared<TT>& prepared);
  const TraitAveragesPrepared<TT>& Prepared() const { return prepared_; }
  // The bytes a worker's TraitAverages holds of its own (at most), with DT
  // stored (`storesDT`) or formed a row at a time, and `definedPairs` of the
  // work matrices of DefinedPairs filled (where T can lack a trait in a
  // community: elsewhere DefinedPairs fills none).
  static std::uint64_t WorkerBytes(const RankingContext& ctx, bool storesDT, int definedPairs = 2);

  // The subset's normalised columns, compacted, and DT by the community
  // resemblance option (NominalReseNonHier) over them. Options 6 to 9 add
  // only the terms of the traits that differ from the previous subset's
  // leading traits, with the same bits.
  void Distance(const TraitSubset& subset, CommunityResemblanceOption reseOpt);
  // The normalised T (ncsm x nch) of all weighted traits (for the
  // regression on T: the selection flags pick the subset's columns).
  TT** Normalised() const { return adjusting_ ? adjusted_.get() : normalised_.get(); }
  // The normalised T as the RV and Procrustes coefficients take it (the
  // prepared centred form where there is one), with the spread and the
  // printed blocks on Normalised().
  TT** Coefficients() const {
    return !adjusting_ && prepared_.centred.rows() > 0 ? prepared_.centred.get() : Normalised();
  }
  // The subset's normalised T with the other columns 0 (ncsm x nch).
  TT** SubsetNormalised(const TraitSubset& subset);
  // The same from Coefficients(), for the RV and Procrustes coefficients.
  TT** SubsetCoefficients(const TraitSubset& subset);
  // The flags of the subset's traits that enter T (nominal traits do not;
  // their columns of T are 0): the selection of T as a control.
  const int* Selection(const TraitSubset& subset);
  // False when every trait of the subset is nominal, or none of those that
  // enter T varies over the OTUs that reach a community (such a T tells
  // nothing): T is not formed, and the statistics that need T are not
  // computable (NaN) for this subset, whatever the choice about W.
  bool FormsT(const TraitSubset& subset) const;
  double** DT() const { return DT_; }
  // A pair of communities whose T shares no trait of the subset has no
  // distance: DT holds -999 there, and the statistics on DT are taken over
  // the other pairs. Their number after the last Distance; TooFewPairs when
  // fewer than 3 pairs are left (the statistics are then not computable).
  int UncommonPairs() const { return uncommon_; }
  bool TooFewPairs() const { return uncommon_ > 0 && !HasMinimumObservations(ObservationsOfT(true), 0); }
  // The observations of a statistic on T after the last Distance (or, under
  // the Mantel correlation, Select): the pairs DT defines, or the
  // communities with a value of T.
  int ObservationsOfT(bool mantel) const {
    return mantel ? CommunityObservations(true, c_, uncommon_) : static_cast<int>(typed_.size());
  }
  // `from` (communities x communities) without the pairs DT lacks, -999
  // there, in work matrix `slot` (0 to 2); `from` itself when DT lacks none.
  double** DefinedPairs(double** from, int slot);
  // The communities whose T has a value of the subset after the last
  // Distance (with RV or Procrustes the others are left out of the
  // statistics on T), and `from` (communities x cols) cut to their rows in
  // work matrix `slot` (0 to 2; 3 for doubles) of the element type.
  const std::vector<int>& Typed() const { return typed_; }
  // The communities without a value of T after the last Distance (none
  // when DT defines every pair) joined to `emptied` (ascending; those the
  // subset leaves without a typed OTU, which have none either), ascending:
  // the communities the statistics on T leave out, every matrix formed from
  // E for them being formed over the others. `emptied` itself when it holds
  // them all (always on data without missing values); else kept until the
  // next call.
  const std::vector<int>& WithoutT(const std::vector<int>& emptied);
  bool AllTyped() const { return static_cast<int>(typed_.size()) == c_; }
  int Communities() const { return c_; }
  template <class M>
  M** TypedRows(M** from, int cols, int slot);
  // The blocks "Traits", T before and after normalisation and DT.
  void PrintBlocks(std::FILE* fp, const TraitSubset& subset, const char* dtHeading);

  // Without DT, for a search whose workers cannot each hold a matrix between
  // communities: with a Euclidean or city-block option, Select takes the
  // subset as Distance does (UncommonPairs, TooFewPairs) but forms no DT,
  // and the correlations with a fixed side then form the subset's DT (or
  // `from` over the pairs DT defines) a row at a time: CorrDT is
  // side.Corr(DT()) after Distance and CorrDefinedPairs
  // side.Corr(DefinedPairs(from, .)), bit for bit. Typed() is not updated.
  // Adding a subset's changed traits to kept sums is quicker while DT and
  // the sums are small: FormsRows says whether the context's communities
  // and traits make them large enough (over kStoredDTBytes) to form rows.
  static constexpr std::uint64_t kStoredDTBytes = std::uint64_t{1} << 20;
  static bool FormsRows(const RankingContext& ctx, CommunityResemblanceOption reseOpt);
  void Select(const TraitSubset& subset, CommunityResemblanceOption reseOpt);
  double CorrDT(const FixedCommunityCorr& side, const TraitSubset& subset);
  double CorrDefinedPairs(const FixedCommunityCorr& side, const TraitSubset& subset, double** from);

 private:
  void Mask(const TraitSubset& subset, TT** from, TT** to);
  // The subset whose traits the statistics on T take: `subset` itself, or
  // without its traits of T that do not vary when one of them does.
  const TraitSubset& OfStatistics(const TraitSubset& subset);
  TraitSubset statisticsSubset_;
  std::vector<int> statisticsTraits_, statisticsSelected_;
  // With trait totals from W0 at unit totals (optUnitTotalAdjust2), T over
  // the OTUs the subset types: each community's total of W0 over them taken
  // to 1 again (T's rows times the community's total over every OTU / its
  // total over the OTUs kept), normalised again. Sets adjusting_.
  void TotalsOverTypedOtus(const TraitSubset& subset);
  TT** Current() const { return adjusting_ ? adjusted_.get() : normalised_.get(); }
  TraitAverages(const RankingContext& ctx, std::unique_ptr<const TraitAveragesPrepared<TT>> owned);
  const RankingContext& ctx;
  int c_ = 0;
  // The shared part (owned when this one prepared it) and its fields under
  // the names the evaluation reads them by.
  std::unique_ptr<const TraitAveragesPrepared<TT>> owned_;
  const TraitAveragesPrepared<TT>& prepared_;
  const OwnedMatrix<TT>& raw_;
  const OwnedMatrix<TT>& normalised_;
  const std::vector<int>& ofT_;
  const std::vector<char>& columnMissing_;  // the columns of T over every OTU holding a -999
  const std::vector<int>& totalsCandidates_;
  const OwnedMatrix<double>& candidateW0_;
  const std::vector<double>& rowTotals_;
  // What one subset writes.
  OwnedMatrix<TT> compact_, masked_, work_;
  std::vector<int> subsetOfT_;
  OwnedMatrix<double> DT_;
  int uncommon_ = 0;
  OwnedMatrix<double> definedPairs_[3];
  std::vector<int> typed_, withoutT_;
  OwnedMatrix<float> typedRowsF_[3];
  OwnedMatrix<double> typedRowsD_[4];
  // The Euclidean and city-block DT of consecutive subsets from the sums
  // over their shared leading traits.
  SubsetRowDistances<TT> subsetDistances_;
  // Select's subset: the rows' distance, whether its pairs are marked (a
  // -999 in a column of T it selects) and the row formed last.
  bool rowEuclidean_ = true, rowMarks_ = false;
  // Whether a column the selection `ofT` takes holds a -999 (T over every
  // OTU): only then can a pair of communities share no trait.
  bool SelectsMissingColumn(const int* ofT) const;
  std::vector<double> row_;
  double RowCorr(const FixedCommunityCorr& side, const TraitSubset& subset, double** from);
  // Trait totals over the OTUs typed: the OTUs lacking a value of some
  // weighted trait (none in the common case, which then costs nothing),
  // their columns of W0 (communities x those OTUs) and each community's
  // total of W0; T and its normalised form for a subset that leaves some of
  // them out.
  std::vector<int> leftOut_;  // positions among the candidates
  OwnedMatrix<TT> adjustedRaw_, adjusted_;
  bool adjusting_ = false;
};

// The observations of a subset's statistic on T (see MinimumObservations):
// among the communities left with a typed OTU, those with a value of T (an
// emptied community has none).
template <class Types, class Traits>
int SubsetObservationsOfT(bool mantel, const Types& types, const Traits& traits) {
  return std::min(types.Observations(mantel), traits.ObservationsOfT(mantel));
}

// Whether a side (communities x cols; the columns flagged 1 in `selection`,
// every column without one) varies beyond rounding over the communities
// the last subset of `types` leaves with a typed OTU (every community when
// none is emptied): the rule of the functional analysis (HasSpread). A
// statistic on a side without variance is NA, and a partial that controls
// it is the correlation of the other two (ControlledPartial). `rows` is the
// caller's work list, grown at most once.
template <class Types, class M>
bool SideVaries(const Types& types, int communities, int cols, const int* selection, M** m, std::vector<M*>& rows) {
  if (!types.EmptiesCommunities()) return HasSpread(communities, cols, selection, m);
  rows.clear();
  for (int c : types.CommunitiesLeft()) rows.push_back(m[c]);
  return HasSpread(static_cast<int>(rows.size()), cols, selection, rows.data());
}
// The same for a statistic on T, over what it reads after the last
// Distance of `traits`: under Mantel the pairs DT defines, under RV and
// Procrustes the communities with a value of T. X or R varying only at a
// community without a value of T (one the subset keeps through a nominal
// trait or a trait that does not vary), or only between two communities
// without a trait of T in common, has no spread there: the rule of the
// functional analysis' statistics on T. `paired` is the caller's work list.
template <class Types, class Traits, class M>
bool SideVariesOnT(const Types& types, const Traits& traits, bool mantel, int communities, int cols,
                   const int* selection, M** m, std::vector<M*>& rows, std::vector<char>& paired) {
  if (mantel) {
    if (traits.UncommonPairs() == 0) return SideVaries(types, communities, cols, selection, m, rows);
    double** DT = traits.DT();
    return HasSpreadOverPairs(
        communities, cols, selection, m, [DT](int i, int k) { return !IsMissing(DT[i][k]); }, paired);
  }
  if (traits.AllTyped()) return SideVaries(types, communities, cols, selection, m, rows);
  rows.clear();
  for (int c : traits.Typed()) rows.push_back(m[c]);
  return HasSpread(static_cast<int>(rows.size()), cols, selection, rows.data());
}
// Whether DE varies over the pairs of the communities a subset keeps (those
// of the side `eco`, EcosystemLeft's): the rule of the functional analysis'
// Mantel statistics, whose fixed side DE without variance beyond rounding
// over its present pairs makes every correlation with it not computable (E the same in every
// community kept, or varying only in those a subset empties). Without it
// every Mantel statistic on E is NA. Two communities keep their agreement.
template <class Eco>
bool EcosystemVaries(const Eco& eco) {
  return eco.de.FixedHasVariance();
}
// The same for the statistics on T, `eco` the side over the communities
// with a value of T (EcosystemLeft over TraitAverages::WithoutT) holding
// DE: over the pairs they read, those the last DT of `traits` defines, so
// that E varying only at a community without a value of T, or only between
// two communities without a trait of T in common, leaves them NA.
template <class Eco, class Traits>
bool EcosystemVariesOnT(const Eco& eco, const Traits& traits) {
  if (traits.UncommonPairs() == 0) return EcosystemVaries(eco);
  double** DT = traits.DT();
  return eco.DistancesVary(traits.Communities(), [DT](int i, int j) { return !IsMissing(DT[i][j]); });
}
// T of the subset (its columns that enter T) over every community with a
// value of T: whether it varies beyond rounding.
template <class TT>
bool TraitAveragesVary(TraitAverages<TT>& traits, int nTraits, const TraitSubset& subset) {
  return HasSpread(traits.Communities(), nTraits, traits.Selection(subset), traits.Normalised());
}

// r(CE) over the pairs of communities the last DT of `traits` defines (the
// whole r(CE) when it defines every pair, or without Mantel): the partials on
// C of a statistic on DT take every correlation over those pairs. DE over
// them is left in the work matrix 1 of `traits`.
template <class Eco, class Traits>
double DefinedPairsCE(Eco& eco, Traits& traits, bool mantel) {
  if (!mantel || traits.UncommonPairs() == 0) return eco.rCE;
  return eco.dc.Corr(traits.DefinedPairs(eco.data.DE.get(), 1));
}

// r(CE) under the Mantel correlation over the pairs that a statistic on the
// subset's DX and DT is taken over: those the last DT of `traits` defines,
// without the pairs of a community the last subset of `types` empties (DX
// has none there). DefinedPairsCE where none is emptied; the same value
// where DT already leaves those pairs out (an emptied community has no T),
// another where it keeps them (a subset without a trait of T).
template <class Eco, class Traits, class Types>
double TypedPairsCE(Eco& eco, Traits& traits, Types& types) {
  if (!types.EmptiesCommunities()) return DefinedPairsCE(eco, traits, true);
  return eco.dc.Corr(types.WithoutEmptiedPairs(traits.DefinedPairs(eco.data.DE.get(), 1)));
}

// The RV or Procrustes congruence (measure `code`) of the subset's T
// (`subsetT`, from SubsetNormalised) with a configuration `fixed`
// (communities x cols, prepared in `side` over every community), over the
// communities with a value of T after the last Distance; NaN with fewer than
// 3. Work matrices 0 and 1 of `traits`.
template <class TT, class M>
double TypedCongruence(TraitAverages<TT>& traits, int code, int nTraits, TT** subsetT, ConfigurationFixedSide& side,
                       int cols, M** fixed) {
  if (traits.AllTyped()) return side.Coeff(nTraits, subsetT);
  const int m = static_cast<int>(traits.Typed().size());
  if (m < 3) return kNoT;
  TT** T = traits.TypedRows(subsetT, nTraits, 0);
  M** F = traits.TypedRows(fixed, cols, 1);
  return ConfigurationFixedSide(code, m, cols, F).Coeff(nTraits, T);
}

// ---- the loop over g ----------------------------------------------------------

template <class TW>
template <class Visit>
void TypeBuilder<TW>::ForEachTypeCount(const TraitSubset& subset, Visit&& visit) {
  if (!clustering()) {
    // The types of the user's partition that hold an OTU typed.
    const int g = typed_ < n_ ? keptGroups_ : userGroups_;
    if (typed_ < 2 || g < 2) return;
    FormTypes(g);
    visit(g);
    return;
  }
  if (m_ < 2) return;
  const int t = subset.traits[0];
  const bool singleQualitative = subset.size == 1 && ctx.data.traitTypes[t] != 3;
  for (int g = 2;; ++g) {
    const int evaluated = singleQualitative ? m_ : g;
    if (!singleQualitative && evaluated > options_.maxGroups) break;
    if (singleQualitative || evaluated >= options_.minGroups) {
      FormTypes(evaluated);
      visit(evaluated);
    }
    if (singleQualitative) break;
    if (subset.size == 1 && evaluated == ctx.data.traitStates[t]) break;
    if (!(evaluated < m_)) break;
  }
}

// ---- structures blocks and header lines of the searches with types -------------

// The blocks that the searches with a loop over g write per g: the partition
// (with clustering the monothetic groups first), U, the crisp belonging, the
// group sizes, the average trait matrix of the types and X. Work arrays are
// allocated once (Allocate, for tcst OTUs and nch traits).
class TypeBlocks {
 public:
  explicit TypeBlocks(const RankingContext& ctx) : ctx(ctx) {}
  void Allocate();
  template <class TW>
  void Write(std::FILE* st, const TypeBuilder<TW>& types, int g);
  // The group sizes of the partition of `otus` OTUs into g types, without
  // writing.
  void CountSizes(int g, int otus, const int* partition);
  // "Group sizes:\t" and the sizes of the last Write or CountSizes.
  void WriteSizesLine(std::FILE* fp, int g) const;
  // The group sizes of the last Write or CountSizes.
  const int* sizes() const { return sizes_.get(); }

 private:
  const RankingContext& ctx;
  OwnedMatrix<double> crisp_;
  OwnedMatrix<float> averages_;
  OwnedVector<int> sizes_;
};

// `heading` and the residuals of DX after a regression on DT, in full;
// `work` (n x n) receives them, DX is left as it is.
inline constexpr const char* kResidualsHeading =
    "\nResemblance matrix between communities (residuals after removing the effect of DT):\n";
void WriteResidualsBlock(const RankingContext& ctx, std::FILE* st, int n, double** DT, double** DX, double** work,
                         const char* heading = kResidualsHeading);

// The S block of a subset ("Traits:" and its labels, S and, when some pairs
// share no trait of it, their count), with clustering the number of
// monothetic groups and, with `monothetic`, Sm.
template <class TW>
void PrintSimilarityBlock(const RankingContext& ctx, std::FILE* fp, const char* heading, const TraitSubset& subset,
                          const TypeBuilder<TW>& types, bool monothetic) {
  std::fprintf(fp, heading, types.otus(), subset.size);
  std::fprintf(fp, "Traits:\t");
  PrintSubsetLabels(ctx, fp, subset, "%s\t");
  std::fprintf(fp, "\n");
  PrintResemblanceBlock(ctx, fp, types.otus(), types.S());
  PrintUndefinedOtuPairs(fp, types.lastUndefinedPairs(), types.otus());
  if (!types.clustering()) return;
  std::fprintf(fp, "\nWith this trait subset there are %d monothetic population groups.\n", types.monotheticGroups());
  if (monothetic && types.monotheticGroups() >= 1) {
    std::fprintf(fp, "\nSimilarity matrix between %d monothetic groups, based on %d traits:\n",
                 types.monotheticGroups(), subset.size);
    PrintResemblanceBlock(ctx, fp, types.monotheticGroups(), types.Sm());
  }
}

// "Resemblance option between communities: ..." (rese_opt).
void WriteCommunityResemblanceLine(const RankingContext& ctx, std::FILE* fp);
// Under the Mantel correlation the resemblance option between communities,
// otherwise the factor limiting the predictors of the PCA regression.
void WriteCommunityOptionLine(const RankingContext& ctx, std::FILE* fp);
// The two lines on the unit totals of W (optUnitTotalAdjust1 and 2).
void WriteUnitTotalLines(const RankingContext& ctx, std::FILE* fp);
// The labels of the subset's traits ("%-2s\t" each) and the end of the line.
inline void WriteLabelsLine(const RankingContext& ctx, std::FILE* fp, const TraitSubset& subset) {
  PrintSubsetLabels(ctx, fp, subset);
  std::fprintf(fp, "\n");
}
// True when the last ecosystem variable is a covariable whose effect is
// removed (partial correlations); congruence measures other than Procrustes
// (2) and RV (3) are then taken as the Mantel correlation.
inline bool Covariable(const RankingContext& ctx) { return ctx.settings.covariable && ctx.data.nEnv >= 1; }
// What the structures files call the communities.
inline constexpr char kReleves[] = "relev\xC3\xA9s";
// "Pooling of OTUs" and, with polythetic pooling, the clustering method or
// the user's partition. Returns true with polythetic pooling.
bool WritePoolingLines(const RankingContext& ctx, std::FILE* fp);
// The resemblance function between OTUs and, for the Gower index, whether it
// counts matching absences ("<gowerName> modified to count ...").
void WriteOtuResemblanceLines(const RankingContext& ctx, std::FILE* fp, const char* gowerName = "Gower similarity");
