// Records for the joint permutation test: one owner of every array a record
// points to, filled from the reference data set of
// tests/reference/functional2_fixture.txt or from a seeded pseudo-random
// generator (SplitMix64, test data only).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "functional/permutation_test_record.hpp"

using Rows = std::vector<std::vector<double>>;

// The named blocks of the reference data set.
const std::map<std::string, Rows>& JointFixtureBlocks();

struct JointOptions {
  int measure = 1;
  int reseOpt = 6;
  int nIter = 1;
  bool missing = false;  // the blocks B_mv and E_mv instead of B and E
  bool phylogeny = true;
  bool SfIsDissimilarity = true;
  bool sqrtRaoTraits = true;
  bool sqrtRaoPhyl = false;
  bool twoTailed = false;
  bool keepOutputs = false;
  bool weightedNullModel = false;
  int restrictPermutation = 0;
  double overfitFactor = 2.0;
};

// Every array of one record, owned; in() is the record pointing to them.
class JointData {
 public:
  JointData() = default;
  JointData(const JointData&) = delete;
  JointData& operator=(const JointData&) = delete;
  JointData(JointData&&) = default;  // the arrays move, the record keeps pointing at them

  // The reference data set with the options given.
  static JointData Reference(const JointOptions& o);
  // c communities, n OTUs, t traits, g types, e variables, x taxa, f
  // phylogenetic variables, from the seed; occupancy is the share of
  // non-zero W cells; missing adds -999 cells to B and E.
  static JointData Random(std::uint64_t seed, int c, int n, int t, int g, int e, int x, int f, double occupancy,
                          bool missing, const JointOptions& o);

  // Random's data (t traits with -999 cells, g types, e variables, a quarter
  // of W's cells present, 5 phylogenetic variables) with W at unit totals and
  // an ultrametric phylogeny of the n OTUs: species of 4 OTUs, genera of 5
  // species, families of 2 genera (dissimilarities 1/4, 1/2, 3/4 and 1
  // between them). The taxa are the types' partition (OTU k in taxon
  // k mod g), each OTU's belonging to them fuzzy by the phylogeny, as the
  // program forms P.
  static JointData NestedPhylogeny(std::uint64_t seed, int c, int n, int t, int g, int e, const JointOptions& o);

  // Random's data (4 traits, 3 selected; 4 types, 3 variables, 4 taxa, 3
  // phylogenetic variables; no -999 in E, each value a float) where the last `otus` OTUs have no
  // value of any trait and the last `communities` communities hold only
  // them (two at least each; with `oneEach` exactly one, community i OTU
  // n - otus + i mod otus), so that those communities have no value of T;
  // the record is given the variables E is formed from (envData, of
  // different units: the statistics on T read E standardised over the other
  // communities).
  static JointData WithoutT(std::uint64_t seed, int c, int n, int otus, int communities, const JointOptions& o,
                            bool oneEach = false);

  // Zero matrices of c communities, n OTUs, t traits (all selected), g types
  // and e variables, without a phylogeny; the caller fills them and calls
  // Finish.
  static JointData Blank(int c, int n, int t, int g, int e);
  // Resemblances, then Link.
  void Finish(const JointOptions& o);

  // Recomputes DE, DY and DZ (Euclidean distances over the present values),
  // in place when their size has not changed.
  void Resemblances();
  // Allocates the outputs and points the record at every array.
  void Link(const JointOptions& o);
  // The first `kept` communities alone: W, E, Y and Z cut to their rows,
  // then Finish (the record is no longer given the variables E is formed
  // from: E is taken as it is).
  void KeepFirstCommunities(int kept, const JointOptions& o);

  PermTest_FunctionalPhyl_Correl_Input& in() { return in_; }

  int c = 0, n = 0, t = 0, g = 0, e = 0, x = 0, f = 0;
  OwnedMatrix<float> B, Sb, phylVar;
  OwnedMatrix<double> Sf, E, U, Q, W, DE, DY, DZ, Y, Z, T, X, P;
  OwnedVector<double> R, Rf;
  OwnedVector<int> selection, nesting;
  OwnedMatrix<float> envData;  // WithoutT: E as the record's variables
  std::vector<int> envTypes;

 private:
  PermTest_FunctionalPhyl_Correl_Input in_;
};

// The statistic s (0 .. 21, the order of JointStatistic) of a record, its
// probability, and its name.
double RecordStatistic(const PermTest_FunctionalPhyl_Correl_Input& in, int s);
double RecordProbability(const PermTest_FunctionalPhyl_Correl_Input& in, int s);
extern const char* const kJointNames[22];

// SplitMix64: test data only.
class TestData {
 public:
  explicit TestData(std::uint64_t seed) : s_(seed) {}
  std::uint64_t Next();
  double Uniform();  // [0, 1)
  int Below(int k);  // 0 .. k-1

 private:
  std::uint64_t s_;
};
