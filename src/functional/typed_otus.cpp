/*
 * Builds reduced views of the community data. OtusWithoutSelectedValue finds the OTUs to drop,
 * TypedOtuData rebuilds a CommunityDataView over the rest, and CommunitiesWithOtus drops the
 * communities where no OTU is present. Both classes copy d into view_ and then point its rows and
 * spans at storage they own, so a view is usable only while its object and d live. The print
 * functions report, numbered from 1, what was left out.
 */
#include "functional/typed_otus.hpp"

#include <algorithm>

#include "base/missing.hpp"

std::vector<int> OtusWithoutSelectedValue(const CommunityDataView& d) {
  std::vector<int> out;
  // Without B or trait weights, no OTU is dropped.
  if (!d.B || !d.traitWeights) return out;
  bool anySelected = false;
  for (int j = 0; j < d.nTraits; ++j) anySelected = anySelected || d.traitWeights[j] > 0;
  if (!anySelected) return out;
  for (int i = 0; i < d.nOTU; ++i) {
    bool typed = false;
    // The search stops at the first selected trait with a present value.
    for (int j = 0; j < d.nTraits && !typed; ++j) typed = d.traitWeights[j] > 0 && !IsMissing(d.B[i][j]);
    if (!typed) out.push_back(i);
  }
  return out;
}

namespace {

// The entries of `values` at `kept`, or none when `values` does not cover
// every OTU.
std::vector<int> KeptEntries(std::span<int> values, const std::vector<int>& kept, int nOTU) {
  std::vector<int> out;
  // A vector shorter than nOTU gives an empty result instead of a partial one.
  if (static_cast<int>(values.size()) < nOTU) return out;
  for (int k : kept) out.push_back(values[k]);
  return out;
}

}  // namespace

TypedOtuData::TypedOtuData(const CommunityDataView& d, const std::vector<int>& leftOut) : view_(d) {
  std::vector<int> kept = RemainingNumbers(d.nOTU, leftOut);
  // RemainingNumbers counts from 1; these become 0-based row indices into d.
  for (int& k : kept) --k;
  const int n = static_cast<int>(kept.size());
  view_.nOTU = n;
  for (int k : kept) {
    // Rows are referenced, not copied, in the order of kept.
    if (d.B) bRows_.push_back(d.B[k]);
    if (d.W) wRows_.push_back(d.W[k]);
  }
  view_.B = d.B ? bRows_.data() : nullptr;
  view_.W = d.W ? wRows_.data() : nullptr;

  // Each community's richness over the OTUs that remain.
  if (d.W && static_cast<int>(d.richness.size()) >= d.nComm) {
    richness_.assign(static_cast<std::size_t>(d.nComm), 0);
    for (int c = 0; c < d.nComm; ++c)
      for (int k : kept) richness_[c] += !IsMissing(d.W[k][c]) && d.W[k][c] > 0;
    view_.richness = richness_;
  }
  types_ = KeptEntries(d.otuTypes, kept, d.nOTU);
  view_.otuTypes = types_;
  nesting_ = KeptEntries(d.nesting, kept, d.nOTU);
  view_.nesting = nesting_;

  PhylogenyView& f = view_.phylogeny;
  taxa_ = KeptEntries(d.phylogeny.taxa, kept, d.nOTU);
  f.taxa = taxa_;
  // F becomes the n x n submatrix of the kept rows and columns; otherwise the view gets an empty
  // matrix.
  if (d.phylogeny.F.Covers(d.nOTU, d.nOTU)) {
    F_ = OwnedMatrix<double>(n, n);
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) F_[a][b] = d.phylogeny.F.rows[kept[a]][kept[b]];
    f.F = MatrixView<double>{F_.get(), n, n};
  } else {
    f.F = MatrixView<double>{};
  }
  if (d.phylogeny.variables.Covers(d.nOTU, 1)) {
    for (int k : kept) phylogenyRows_.push_back(d.phylogeny.variables.rows[k]);
    f.variables = MatrixView<float>{phylogenyRows_.data(), n, d.phylogeny.variables.nCols};
  } else {
    f.variables = MatrixView<float>{};
  }
}

CommunitiesWithOtus::CommunitiesWithOtus(const CommunityDataView& d)
    : nComm_(d.nComm), labels_(d.communityLabels), view_(d) {
  // Without W or communities, view_ stays d itself.
  if (!d.W || d.nComm < 1) return;
  for (int c = 0; c < d.nComm; ++c) {
    bool present = false;
    // Any nonzero value that is not missing counts as present, negative ones included.
    for (int k = 0; k < d.nOTU && !present; ++k) present = d.W[k][c] != 0 && !IsMissing(d.W[k][c]);
    if (!present) leftOut_.push_back(c);
  }
  if (leftOut_.empty()) return;
  std::vector<int> kept = RemainingNumbers(d.nComm, leftOut_);
  for (int& c : kept) --c;
  const int n = static_cast<int>(kept.size());
  view_.nComm = n;
  // Removing columns needs a copy of W; std::max keeps a negative nOTU from sizing the matrix.
  W_ = OwnedMatrix<float>(std::max(d.nOTU, 0), n);
  for (int k = 0; k < d.nOTU; ++k)
    for (int a = 0; a < n; ++a) W_[k][a] = d.W[k][kept[static_cast<std::size_t>(a)]];
  view_.W = W_.get();
  // A per-community vector is carried over only when it holds an entry for every community.
  const auto covers = [&](std::size_t size) { return static_cast<int>(size) >= d.nComm; };
  for (int c : kept) {
    if (d.E) eRows_.push_back(d.E[c]);
    if (d.communityLabels) labelRows_.push_back(d.communityLabels[c]);
    if (covers(d.richness.size())) richness_.push_back(d.richness[static_cast<std::size_t>(c)]);
    if (d.communityGroups) groups_.push_back(d.communityGroups[c]);
    if (covers(d.communitySelected.size())) selected_.push_back(d.communitySelected[static_cast<std::size_t>(c)]);
  }
  view_.E = d.E ? eRows_.data() : nullptr;
  view_.communityLabels = d.communityLabels ? labelRows_.data() : nullptr;
  view_.richness = richness_;
  view_.communityGroups = d.communityGroups ? groups_.data() : nullptr;
  view_.communitySelected = selected_;
}

void CommunitiesWithOtus::PrintLeftOut(std::FILE* fp) const {
  PrintCommunitiesLeftOut(fp, nComm_, labels_, leftOut_);
}

void PrintOtusLeftOut(std::FILE* fp, const std::vector<int>& leftOut) {
  if (leftOut.empty()) return;
  std::fputs("OTUs without a value for any selected trait, left out of T, U, X and the statistics:", fp);
  for (int k : leftOut) std::fprintf(fp, " %d", k + 1);
  std::fputs("\n", fp);
}

std::vector<int> RemainingNumbers(int n, const std::vector<int>& leftOut) {
  std::vector<int> out;
  std::size_t next = 0;
  for (int i = 0; i < n; ++i) {
    // leftOut must be ascending; it is walked once. With n 5 and leftOut {1, 3}, the result is {1,
    // 3, 5}.
    if (next < leftOut.size() && leftOut[next] == i)
      ++next;
    else
      out.push_back(i + 1);
  }
  return out;
}

void PrintCommunitiesLeftOut(std::FILE* fp, int nComm, char** labels, const std::vector<int>& emptied) {
  if (emptied.empty()) return;
  std::fprintf(fp,
               "Communities without any OTU left (no composition, no Rao entropy, no T), left out of the "
               "statistics: %d of %d:",
               static_cast<int>(emptied.size()), nComm);
  for (int i : emptied) {
    // A community's label is printed when it has one, otherwise its number from 1.
    if (labels && labels[i])
      std::fprintf(fp, " %s", labels[i]);
    else
      std::fprintf(fp, " %d", i + 1);
  }
  std::fputs("\n", fp);
}
