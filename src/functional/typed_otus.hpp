// The OTUs a run of the functional analysis can type. An OTU without a value
// for any selected trait (weight > 0) has no resemblance to any other OTU: it
// cannot be typed, and the run leaves it out of U, X, T and the statistics,
// each community's composition then taken over the OTUs that remain.
//
// Conventions: those of functional/community_data.hpp.
#pragma once

#include <cstdio>
#include <vector>

#include "base/arrays.hpp"
#include "base/missing.hpp"
#include "functional/community_data.hpp"

// The OTUs (from 0, ascending) without a present value for any trait of
// weight > 0; none when no trait has a positive weight.
std::vector<int> OtusWithoutSelectedValue(const CommunityDataView& d);

// A view of d over the OTUs that remain once `leftOut` (ascending, from 0)
// are taken away. Rows of B, W and the phylogenetic variables point into d;
// the per-OTU vectors and the phylogenetic resemblance F are copies, kept
// here for the life of the object.
class TypedOtuData {
 public:
  TypedOtuData(const CommunityDataView& d, const std::vector<int>& leftOut);
  TypedOtuData(const TypedOtuData&) = delete;
  TypedOtuData& operator=(const TypedOtuData&) = delete;
  const CommunityDataView& view() const { return view_; }

 private:
  CommunityDataView view_;
  std::vector<float*> bRows_, wRows_, phylogenyRows_;
  std::vector<int> richness_, types_, nesting_, taxa_;
  OwnedMatrix<double> F_;
};

// A view of d without the communities in which no OTU of the data is
// present (every abundance 0 or -999): such a community has no composition,
// no Rao entropy and no T, and an analysis on the view gives what it gives
// on the data without it. Rows of E point into d; the columns of W kept and
// the per-community vectors are copies, kept here for the life of the
// object. Without such a community the view is d itself.
class CommunitiesWithOtus {
 public:
  explicit CommunitiesWithOtus(const CommunityDataView& d);
  CommunitiesWithOtus(const CommunitiesWithOtus&) = delete;
  CommunitiesWithOtus& operator=(const CommunitiesWithOtus&) = delete;
  const CommunityDataView& view() const { return view_; }
  // The report line naming the communities left out (PrintCommunitiesLeftOut).
  void PrintLeftOut(std::FILE* fp) const;
  // The number of communities of the data, those left out included.
  int dataCommunities() const { return nComm_; }

 private:
  int nComm_ = 0;
  char** labels_ = nullptr;
  std::vector<int> leftOut_;
  CommunityDataView view_;
  OwnedMatrix<float> W_;
  std::vector<float*> eRows_;
  std::vector<char*> labelRows_;
  std::vector<int> richness_, groups_, selected_;
};

// The numbers (from 1) of 1..n that remain once `leftOut` (ascending, from
// 0) are taken away: the original numbers of the OTUs (or communities) kept.
std::vector<int> RemainingNumbers(int n, const std::vector<int>& leftOut);

// The communities (from 0, ascending) of W (nComm x nOTU, communities by the
// OTUs that remain) in which no OTU is present (every abundance 0 or -999):
// left without any OTU, they have no composition, no Rao entropy and no T.
template <class TW>
std::vector<int> CommunitiesWithoutOtus(int nComm, int nOTU, TW** W) {
  std::vector<int> out;
  for (int i = 0; i < nComm; ++i) {
    bool present = false;
    for (int k = 0; k < nOTU && !present; ++k) present = W[i][k] != 0 && !IsMissing(W[i][k]);
    if (!present) out.push_back(i);
  }
  return out;
}

// The report line naming the OTUs left out (numbered from 1); nothing when
// there are none.
void PrintOtusLeftOut(std::FILE* fp, const std::vector<int>& leftOut);
// The report line counting and naming (by label, or number from 1 without
// labels) the communities left without any OTU; nothing when there are none.
void PrintCommunitiesLeftOut(std::FILE* fp, int nComm, char** labels, const std::vector<int>& emptied);

// What the lines on T count beside the communities left without any OTU,
// which have their own line (PrintCommunitiesLeftOut): "Pairs of
// communities without a trait of T in common, left out of the statistics on
// DT: count of of" and, under RV and Procrustes, "Communities without a
// value of T, left out of the statistics on T: count of of" count among the
// n - emptied communities left (none of an emptied community's pairs has a
// distance, nor has it a value of T).
struct CountAmongLeft {
  int count = 0, of = 0;
};
// Of `uncommon` pairs of n communities without a trait of T in common.
inline CountAmongLeft PairsAmongCommunitiesLeft(int n, int emptied, int uncommon) {
  const int left = n - emptied;
  return {uncommon - (emptied * left + emptied * (emptied - 1) / 2), left * (left - 1) / 2};
}
// Of `untyped` communities without a value of T.
inline CountAmongLeft CommunitiesAmongLeft(int n, int emptied, int untyped) { return {untyped - emptied, n - emptied}; }
