// The trait ranking when some pairs of the OTUs a subset types share no
// trait of it: such a pair takes the mean similarity of the others in S, so
// in U, X (criterion 1) and the Rao entropy (criterion 16) alike, and the
// lists count those pairs. Fixture M and its values:
// tests/reference/mean_similarity_pairs.py (.out), in both OTU orders; they
// are H's values too (the subset t1 t2 is the whole trait set).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "common/reference_block.hpp"
#include "common/temp_folder.hpp"
#include "traitrank/alpha_beta_divergence.hpp"
#include "traitrank/phylogenetic_criteria.hpp"
#include "traitrank/result_text.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_unknown_otu_pairs_test {

namespace {

using namespace traitrank_test;

constexpr float kM = -999;
constexpr char kPairsField[] = "OTU pairs without a trait in common, given the mean similarity of the others: 4 of 15";

// Fixture M: t1 for OTUs 1, 2, 5, 6, t2 for OTUs 3 to 6; types (1, 2, 1, 2,
// 2, 1); five communities, one variable.
SessionData FixtureM(bool reversed) {
  SessionData d;
  d.B = {{1, kM}, {2, kM}, {kM, 10}, {kM, 30}, {4, 20}, {3.5f, 12}};
  d.types = {3, 3};
  d.labels = {"t1", "t2"};
  d.W = {{3, 1, 0, 0, 2, 0}, {0, 2, 1, 0, 0, 3}, {1, 0, 0, 4, 1, 0}, {0, 0, 2, 1, 0, 2}, {2, 0, 0, 0, 3, 1}};
  d.E = {{0.5f}, {1.7f}, {2.2f}, {3.9f}, {4.1f}};
  d.envTypes = {3};
  d.envKind = 1;
  d.partition = {1, 2, 1, 2, 2, 1};
  if (reversed) {
    std::reverse(d.B.begin(), d.B.end());
    std::reverse(d.partition.begin(), d.partition.end());
    for (auto& row : d.W) std::reverse(row.begin(), row.end());
  }
  return d;
}

// Fixture M with every trait value present: no pair lacks a common trait.
SessionData FixtureMComplete() {
  SessionData d = FixtureM(false);
  d.B = {{1, 11}, {2, 15}, {3, 10}, {5, 30}, {4, 20}, {3.5f, 12}};
  return d;
}

// A phylogeny of two clades, the types of the user's partition: distance
// 0.4 within a clade, 1 between; fuzzy belonging to the clades.
void InstallTwoClades() {
  Ranking& k = K();
  k.phylogenyType = PhylogenyMatrixType::kDissimilarities;
  k.F = OwnedMatrix<double>(k.nOTU, k.nOTU);
  for (int i = 0; i < k.nOTU; ++i)
    for (int j = 0; j < k.nOTU; ++j) k.F[i][j] = i == j ? 0 : k.otuTypes[i] == k.otuTypes[j] ? 0.4 : 1;
  k.taxa = k.otuTypes;
  k.nTaxa = 2;
  S().fuzzyTaxa = true;
}

// Fixture M with a third trait t3 for every OTU and an OTU 7 with t3 alone,
// the only OTU of a sixth community: t3 types the seven OTUs, then t1 t2
// leaves OTU 7 out and the sixth community with it, so that t1 t2 takes the
// values of fixture M (the data without that community).
SessionData FixtureMWithAnOtuOfT3Only() {
  SessionData d = FixtureM(false);
  const float t3[6] = {5, 1, 4, 2, 3, 6};
  for (std::size_t i = 0; i < d.B.size(); ++i) d.B[i].push_back(t3[i]);
  d.B.push_back({kM, kM, 7});
  d.types.push_back(3);
  d.labels.push_back("t3");
  for (auto& row : d.W) row.push_back(0);
  d.W.push_back({0, 0, 0, 0, 0, 0, 2});
  d.E.push_back({3.0f});
  d.partition.push_back(1);
  return d;
}

const char* Title(bool reversed) { return reversed ? "fixture M, OTUs 6 to 1" : "fixture M, OTUs 1 to 6"; }

// Fixture D (tests/reference/duplicate_otus.py): a nominal t1 and a
// quantitative t2; OTU 1 has t1 only, equal to that of OTUs 2 and 3 of its
// type, which differ on t2; OTUs 4 and 6 are equal, as are 7 and 8 (t1 only).
SessionData FixtureD(bool reversed) {
  SessionData d;
  d.B = {{1, kM}, {1, 5}, {1, 9}, {2, 7}, {2, 3}, {2, 7}, {3, kM}, {3, kM}};
  d.types = {2, 3};
  d.labels = {"t1", "t2"};
  d.W = {{3, 1, 0, 0, 2, 0, 1, 0}, {0, 2, 1, 0, 0, 3, 0, 1}, {1, 0, 0, 4, 1, 0, 2, 0},
         {0, 0, 2, 1, 0, 2, 0, 3}, {2, 0, 1, 0, 3, 1, 0, 0}, {0, 1, 0, 2, 0, 0, 1, 2}};
  d.E = {{0.5f}, {1.7f}, {2.2f}, {3.9f}, {4.1f}, {5.3f}};
  d.envTypes = {3};
  d.envKind = 1;
  d.partition = {1, 1, 1, 2, 2, 2, 2, 2};
  if (reversed) {
    std::reverse(d.B.begin(), d.B.end());
    std::reverse(d.partition.begin(), d.partition.end());
    for (auto& row : d.W) std::reverse(row.begin(), row.end());
  }
  return d;
}

// The row of the subset t1 t2 in the table per size.
std::string RowOfBoth(const std::string& text) {
  const std::string heading = "Trait subsets with maximum rank for each number of traits:";
  const std::size_t from = text.find(heading);
  if (from == std::string::npos) return "";
  for (const std::string& line : Lines(text.substr(from)))
    if (line.find("t1\tt2") != std::string::npos || line.find("t1 \tt2") != std::string::npos) return line;
  return "";
}

// The value of t1 t2 for criterion 1 (r(XE)) or 16 (r(RE), Gower or
// Euclidean) on the data, the subsets of every size searched (NaN for
// "NA"); nothing when the subset is not listed.
std::optional<double> ValueOfBoth(const SessionData& d, int criterion, bool euclidean, std::string* text = nullptr) {
  std::vector<Candidate> got;
  if (criterion == 1) {
    Install(d, 1);
    EXPECT_TRUE(RunCriterion(1));
    got = Intermediate(test_common::ReadWholeFile(S().resultFile), 1);
  } else {
    Install(d, 9);
    S().criterion = 16;
    S().resultFile = S().sessionName + "ChRank_AlphaDivergence.txt";
    if (euclidean) S().otuResemblance = OtuResemblance::kEuclidean;
    ChRankAlphaBetaDivergence(1);
    for (const std::string& line : Lines(test_common::ReadWholeFile(S().resultFile))) {
      const std::vector<std::string> f = Fields(line);
      if (f.size() < 4 || f[0] != std::string(AlphaBetaValueName(1)) + "=" || f[2] != "Traits:") continue;
      got.push_back({{Trim(f[1]) == "NA" ? std::nan("") : std::atof(f[1].c_str())}, LabelsFrom(f, 3)});
    }
  }
  if (text) *text = test_common::ReadWholeFile(S().resultFile);
  for (const Candidate& c : got)
    if (c.labels == "t1 t2" && !c.values.empty()) return c.values[0];
  return std::nullopt;
}

}  // namespace

// Criterion 1 (r(XE) of the fuzzy types) and criterion 16 (r(RE), with the
// Gower similarity and with the Euclidean distance between OTUs, whose
// pairs without a trait in common take the mean distance) of t1 t2 against
// numpy; t1 or t2 alone leaves no pair without a trait in common (each types
// only the OTUs with a value of it), so only t1 t2 is counted. The mean is
// over the OTUs the subset types only: after t3 has typed every OTU, t1 t2
// (OTU 7 and its community left out) still gives fixture M's values.
TEST(MeanSimilarityPairs, TraitRankingGivesUnknownPairsTheMeanSimilarity) {
  struct Criterion {
    int number;
    bool euclidean;
    const char* reference;
  };
  const Criterion criteria[] = {{1, false, "XE"}, {16, false, "RE"}, {16, true, "euclidean.RE"}};
  struct Data {
    const char* name;
    SessionData data;
    bool reversed;
  };
  const Data sets[] = {{Title(false), FixtureM(false), false},
                       {Title(true), FixtureM(true), true},
                       {"with an OTU of t3 only", FixtureMWithAnOtuOfT3Only(), false}};
  for (const Criterion& c : criteria) {
    for (const Data& set : sets) {
      SCOPED_TRACE(testing::Message() << c.reference << ", " << set.name);
      test_common::TempFolder folder;
      std::string text;
      const std::optional<double> got = ValueOfBoth(set.data, c.number, c.euclidean, &text);
      const double expected =
          test_common::ReferenceBlock("mean_similarity_pairs.out", Title(set.reversed)).at(c.reference);
      ASSERT_TRUE(got.has_value()) << text;
      EXPECT_NEAR(*got, expected, 1e-5) << text;
      if (set.data.types.size() > 2) continue;  // the lists of fixture M only
      const std::string row = RowOfBoth(text);
      EXPECT_NE(row.find(std::string("\t") + kPairsField), std::string::npos) << text;
      // Only the pair is counted.
      std::size_t count = 0;
      for (std::size_t at = text.find(kPairsField); at != std::string::npos; at = text.find(kPairsField, at + 1))
        ++count;
      EXPECT_GE(count, 2u) << text;  // the top list and the table per size
      EXPECT_EQ(text.find("OTU pairs without a trait in common, given the mean similarity of the others: 0"),
                std::string::npos);
    }
  }
}

// A subset under which no pair of the OTUs it types shares a trait has no
// mean to give them: each such pair is then identical (Euclidean distance
// 0, as the Gower similarity 1), so that every community's Rao entropy is 0
// and r(RE) has no variation: t1 t2 types OTU 1 (t1 only, type 1) and
// OTU 3 (t2 only, type 2); t3 types the others.
TEST(MeanSimilarityPairs, WithoutAnyComparablePairTheEuclideanDistanceIsZero) {
  constexpr float kNo = -999;
  SessionData d;
  d.B = {{2, kNo, kNo}, {kNo, kNo, 4}, {kNo, 7, kNo}, {kNo, kNo, 1}, {kNo, kNo, 6}};
  d.types = {3, 3, 3};
  d.labels = {"t1", "t2", "t3"};
  d.W = {{3, 1, 1, 0, 0}, {1, 0, 2, 1, 0}, {2, 0, 2, 0, 1}, {1, 2, 3, 0, 0}, {4, 0, 1, 1, 2}};
  d.E = {{0.5f}, {1.7f}, {2.2f}, {3.9f}, {4.1f}};
  d.envTypes = {3};
  d.envKind = 1;
  d.partition = {1, 1, 2, 2, 1};
  for (bool euclidean : {false, true}) {
    SCOPED_TRACE(euclidean ? "Euclidean" : "Gower");
    test_common::TempFolder folder;
    std::string text;
    const std::optional<double> v = ValueOfBoth(d, 16, euclidean, &text);
    ASSERT_TRUE(v.has_value()) << text;
    EXPECT_TRUE(std::isnan(*v) || *v == 0) << *v << "\n" << text;
  }
}

// The structures file after the S of a subset: the count of its pairs
// without a trait in common, for t1 t2 (OTUs 1 and 2 have only t1, OTUs 3
// and 4 only t2: the 4 pairs between them, of the 15 pairs of six OTUs),
// right after the last row of S; none for t1 or t2 alone (each types only
// the OTUs with a value of it) nor on the complete fixture. Criterion 1 and
// 9 (convergence and divergence), 16 (alpha divergence) and 14 (niche
// conservation, a phylogeny of two clades) each print S their own way.
TEST(MeanSimilarityPairs, StructuresFileCountsUnknownPairsAfterTheirS) {
  for (int criterion : {1, 9, 16, 14}) {
    for (bool complete : {false, true}) {
      SCOPED_TRACE(testing::Message() << "criterion " << criterion << (complete ? " complete" : ""));
      test_common::TempFolder folder;
      Install(complete ? FixtureMComplete() : FixtureM(false), criterion == 1 ? 1 : 9);
      S().criterion = criterion;
      S().saveStructures = true;
      if (criterion == 16) {
        S().resultFile = S().sessionName + "ChRank_AlphaDivergence.txt";
        ChRankAlphaBetaDivergence(1);
      } else if (criterion == 14) {
        InstallTwoClades();
        S().resultFile = S().sessionName + "ChRank_BetaNicheConserv.txt";
        ChRank_Phylogeny_x_Trait_Assembly();
      } else {
        ASSERT_TRUE(RunCriterion(criterion));
      }
      const std::vector<std::string> lines = Lines(folder.Read("fixKStr.txt"));
      int blocks = 0, counted = 0;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("OTU pairs without a trait in common") != std::string::npos) ++counted;
        if (lines[i].rfind("Similarity matrix between ", 0) != 0 || lines[i].find(" populations") == std::string::npos)
          continue;
        ++blocks;
        const bool both = lines[i].rfind("Similarity matrix between 6 populations, based on 2 traits", 0) == 0;
        // The heading, "Traits:", then the six rows of S.
        ASSERT_LT(i + 8, lines.size());
        EXPECT_EQ(lines[i + 8] == kPairsField, both && !complete) << lines[i] << "\n" << lines[i + 8];
      }
      EXPECT_EQ(blocks, 3);
      EXPECT_EQ(counted, complete ? 0 : 1);
    }
  }
}

// Criterion 1 (r(XE) of the fuzzy types of the user's partition) of t1 t2
// on fixture D: OTUs of one type count once in U only when they lack the
// same traits of the subset and are equal on the others, so the value is
// H's, the same in both OTU orders.
TEST(DuplicateOtus, TraitRankingCountsOnceOnlyOtusOfTheSameMissingTraitsAndValues) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "");
    test_common::TempFolder folder;
    Install(FixtureD(reversed), 1);
    EXPECT_TRUE(RunCriterion(1));
    const std::string text = test_common::ReadWholeFile(S().resultFile);
    const char* title = reversed ? "fixture D, OTUs 8 to 1" : "fixture D, OTUs 1 to 8";
    const double expected = test_common::ReferenceBlock("duplicate_otus.out", title).at("XE");
    bool seen = false;
    for (const Candidate& candidate : Intermediate(text, 1)) {
      if (candidate.labels != "t1 t2") continue;
      seen = true;
      EXPECT_NEAR(candidate.values[0], expected, 1e-5) << text;
    }
    EXPECT_TRUE(seen) << text;
  }
}

// The lists of the niche-conservation criteria on fixture M (a phylogeny of
// two clades): criterion 15 (ro(PX) ro(XE)) reads S through X and counts
// the OTU pairs of t1 t2 without a trait in common; criterion 14
// (ro(PT) ro(TE)) reads T and P alone and has no such field.
TEST(MeanSimilarityPairs, OnlyTheNicheCriterionThatReadsSCountsThePairs) {
  for (int criterion : {14, 15}) {
    SCOPED_TRACE(criterion);
    test_common::TempFolder folder;
    Install(FixtureM(false), 9);
    S().criterion = criterion;
    InstallTwoClades();
    S().resultFile =
        S().sessionName + (criterion == 14 ? "ChRank_BetaNicheConserv.txt" : "ChRank_AlphaBetaNicheConserv.txt");
    ChRank_Phylogeny_x_Trait_Assembly();
    const std::string text = test_common::ReadWholeFile(S().resultFile);
    ASSERT_NE(text.find("optimal subset with 2 traits"), std::string::npos) << text;
    std::size_t count = 0;
    for (std::size_t at = text.find(kPairsField); at != std::string::npos; at = text.find(kPairsField, at + 1))
      ++count;
    if (criterion == 14)
      EXPECT_EQ(text.find("OTU pairs without a trait in common"), std::string::npos) << text;
    else
      EXPECT_GE(count, 2u) << text;  // the table per size and the list of pairs
  }
}

}  // namespace traitrank_unknown_otu_pairs_test
