// The wizard's data steps: each layout of B, W and E turned into the
// session's matrix, F mirrored from its lower half and normalised by its
// maximum, and the checks of the values read. Every expected matrix is
// written out by hand from the layout's definition.
#include "session/raw_data_import.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "session/owned_arrays.hpp"
#include "session/session_files_helpers.hpp"

namespace session_raw_data_import_test {

namespace {

using session_test::RunExpectingRecovery;

template <class T>
std::vector<std::vector<T>> Rows(const OwnedMatrix<T>& m) {
  std::vector<std::vector<T>> rows(static_cast<std::size_t>(m.rows()));
  for (int i = 0; i < m.rows(); ++i) rows[static_cast<std::size_t>(i)].assign(m[i], m[i] + m.cols());
  return rows;
}

// ---- W: one 3 OTUs x 2 communities matrix written in each layout ------------

// OTUs 1 and 2 live in community 1, OTU 3 in community 2; OTU 2's record is
// missing.
const std::vector<std::vector<float>> kW = {{7, 0}, {-999, 0}, {0, 9}};

struct CommunityCase {
  const char* name;
  CommunityLayout layout;
  std::vector<float> file;
  std::vector<int> otusPerCommunity;
};

TEST(CommunitiesFromFile, EveryLayoutGivesTheSameW) {
  const std::vector<CommunityCase> cases = {
      // 2 lines of 3 values: community 1 then community 2, one value per OTU.
      {"communities as rows", CommunityLayout::kCommunitiesAsRows, {7, -999, 0, 0, 0, 9}, {}},
      // 3 lines of 2 values: one per OTU, one value per community.
      {"communities as columns", CommunityLayout::kCommunitiesAsColumns, {7, 0, -999, 0, 0, 9}, {}},
      // Community 1 holds the next 2 OTUs (7, -999), community 2 the next one (9).
      {"vector", CommunityLayout::kVector, {7, -999, 9}, {2, 1}},
  };
  for (const CommunityCase& c : cases) {
    const OwnedMatrix<float> W = CommunitiesFromFile(c.file, 3, 2, c.layout, c.otusPerCommunity);
    EXPECT_EQ(Rows(W), kW) << c.name;
  }
}

TEST(CommunitiesFromFile, VectorLayoutSkipsCountsBelowOne) {
  // 3 communities: the first (count -1) and the last (0) take no OTU, the
  // second takes OTUs 1 and 2; OTU 3 is in none.
  const std::vector<int> counts = {-1, 2, 0};
  EXPECT_EQ(VectorLayoutValueCount(counts), 2);
  const OwnedMatrix<float> W = CommunitiesFromFile({4, 5}, 3, 3, CommunityLayout::kVector, counts);
  EXPECT_EQ(Rows(W), (std::vector<std::vector<float>>{{0, 4, 0}, {0, 5, 0}, {0, 0, 0}}));
}

TEST(CommunitiesFromFile, RefusesCountsBeyondTheOTUsOrTheValues) {
  EXPECT_THROW(CommunitiesFromFile({1, 2, 3}, 2, 2, CommunityLayout::kVector, std::vector<int>{2, 1}),
               std::invalid_argument);
  EXPECT_THROW(CommunitiesFromFile({1, 2}, 3, 2, CommunityLayout::kVector, std::vector<int>{2, 1}),
               std::invalid_argument);
  EXPECT_THROW(CommunitiesFromFile({1, 2}, 3, 2, CommunityLayout::kVector, std::vector<int>{2}),
               std::invalid_argument);
  EXPECT_THROW(CommunitiesFromFile({1, 2, 3}, 2, 2, CommunityLayout::kCommunitiesAsRows), std::invalid_argument);
}

// ---- B and E --------------------------------------------------------------------

TEST(TraitsFromFile, BothLayoutsGiveOTUsByTraits) {
  // B of 2 OTUs by 3 traits.
  const std::vector<std::vector<float>> B = {{1, 2.5f, 0}, {0, -999, 3}};
  // One line per trait: the trait's value for OTU 1, then for OTU 2.
  EXPECT_EQ(Rows(TraitsFromFile({1, 0, 2.5f, -999, 0, 3}, 2, 3, TraitLayout::kTraitsAsRows)), B);
  // One line per OTU.
  EXPECT_EQ(Rows(TraitsFromFile({1, 2.5f, 0, 0, -999, 3}, 2, 3, TraitLayout::kOTUsAsRows)), B);
}

TEST(EnvironmentFromFile, BothLayoutsGiveCommunitiesByVariables) {
  // E of 3 communities by 2 variables.
  const std::vector<std::vector<float>> E = {{6.5f, 1}, {7, 0}, {-999, 1}};
  EXPECT_EQ(Rows(EnvironmentFromFile({6.5f, 1, 7, 0, -999, 1}, 3, 2, EnvironmentLayout::kByCommunities)), E);
  EXPECT_EQ(Rows(EnvironmentFromFile({6.5f, 7, -999, 1, 0, 1}, 3, 2, EnvironmentLayout::kByVariables)), E);
}

// ---- F --------------------------------------------------------------------------

TEST(SymmetricFromLowerHalf, MirrorsTheLowerHalfAboveTheDiagonal) {
  // Rows of 1, 2 and 3 values: F11; F21 F22; F31 F32 F33.
  const OwnedMatrix<double> F = SymmetricFromLowerHalf({1, 0.5, 1, 0.2, -999, 1}, 3);
  EXPECT_EQ(Rows(F), (std::vector<std::vector<double>>{{1, 0.5, 0.2}, {0.5, 1, -999}, {0.2, -999, 1}}));
  EXPECT_THROW(SymmetricFromLowerHalf({1, 0.5, 1}, 3), std::invalid_argument);
}

struct NormalisationCase {
  const char* name;
  std::vector<std::vector<double>> D, expected;
  bool normalised;
};

TEST(NormaliseByMaximum, DividesByTheLargestDistanceAndKeepsMissing) {
  const std::vector<NormalisationCase> cases = {
      // Largest 4: each distance divided by 4, -999 untouched.
      {"largest above 1", {{0, 2, 4}, {2, 0, -999}, {4, -999, 0}}, {{0, 0.5, 1}, {0.5, 0, -999}, {1, -999, 0}}, true},
      // Largest exactly 1, or below: left as it is.
      {"largest 1", {{0, 1}, {1, 0}}, {{0, 1}, {1, 0}}, false},
      {"largest below 1", {{0, 0.25}, {0.25, 0}}, {{0, 0.25}, {0.25, 0}}, false},
      // Only missing distances off the diagonal: nothing to divide by.
      {"all missing", {{0, -999}, {-999, 0}}, {{0, -999}, {-999, 0}}, false},
  };
  for (const NormalisationCase& c : cases) {
    const int n = static_cast<int>(c.D.size());
    OwnedMatrix<double> D(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) D[i][j] = c.D[i][j];
    EXPECT_EQ(NormaliseByMaximum(D, n), c.normalised) << c.name;
    EXPECT_EQ(Rows(D), c.expected) << c.name;
  }
}

TEST(PhylogenyFromFile, EachFormGivesItsMatrixAndType) {
  // Distances, type 3: divided by their largest, 4, when it exceeds 1.
  PhylogenyMatrix d = PhylogenyFromFile({0, 4, 4, 0}, 2, PhylogenyForm::kFullDistances);
  EXPECT_EQ(Rows(d.F), (std::vector<std::vector<double>>{{0, 1}, {1, 0}}));
  EXPECT_EQ(d.matrixType, 3);
  EXPECT_TRUE(d.normalised);
  d = PhylogenyFromFile({0, 0.5, 0.5, 0}, 2, PhylogenyForm::kFullDistances);
  EXPECT_EQ(Rows(d.F), (std::vector<std::vector<double>>{{0, 0.5}, {0.5, 0}}));
  EXPECT_EQ(d.matrixType, 3);
  EXPECT_FALSE(d.normalised);
  // Full similarities: row by row as they are, type 1, never normalised.
  const PhylogenyMatrix s = PhylogenyFromFile({1, 0.3, 0.4, 1}, 2, PhylogenyForm::kFullSimilarities);
  EXPECT_EQ(Rows(s.F), (std::vector<std::vector<double>>{{1, 0.3}, {0.4, 1}}));
  EXPECT_EQ(s.matrixType, 1);
  EXPECT_FALSE(s.normalised);
  // The lower half: mirrored, type 1.
  const PhylogenyMatrix h = PhylogenyFromFile({1, 0.3, 1}, 2, PhylogenyForm::kLowerSimilarities);
  EXPECT_EQ(Rows(h.F), (std::vector<std::vector<double>>{{1, 0.3}, {0.3, 1}}));
  EXPECT_EQ(h.matrixType, 1);
  EXPECT_FALSE(h.normalised);
}

// ---- kinds of ecosystem variables ---------------------------------------------

TEST(EnvironmentKinds, TypesGiveKindsAndAnUnmixedEGetsItsKind) {
  EXPECT_EQ(VariableTypeOfKind(1), 3);
  EXPECT_EQ(VariableTypeOfKind(2), 3);
  EXPECT_EQ(VariableTypeOfKind(3), 2);
  EXPECT_EQ(VariableTypeOfKind(4), 1);

  struct Case {
    std::vector<int> types;
    int count, unmixed;  // kinds found; the kind of E when it is said to be mixed
  };
  // Ordinal (4) counts as quantitative; qualitative wins over quantitative,
  // quantitative over binary.
  const std::vector<Case> cases = {{{3, 4}, 1, 2}, {{1, 1}, 1, 4}, {{2}, 1, 3}, {{1, 2}, 2, 3}, {{}, 0, 5}};
  for (const Case& c : cases) {
    EnvironmentKinds kinds;
    kinds.Add(c.types);
    EXPECT_EQ(kinds.Count(), c.count) << testing::PrintToString(c.types);
    EXPECT_EQ(UnmixedKind(kinds, 5), c.unmixed) << testing::PrintToString(c.types);
  }
  // Kinds gather over entries.
  EnvironmentKinds kinds;
  kinds.Add(std::vector<int>{1});
  kinds.Add(std::vector<int>{3});
  EXPECT_EQ(kinds.Count(), 2);
}

// ---- checks -----------------------------------------------------------------------

// One value per line from `first` on.
ValueLines OnePerLine(std::size_t count, std::size_t first = 1) {
  ValueLines lines;
  for (std::size_t k = 0; k < count; ++k) lines.Add(first + k);
  return lines;
}

TEST(CheckTraitValues, RefusesTheFirstValueInFileOrderThatContradictsItsType) {
  // 2 OTUs, traits: binary, nominal, quantitative. Traits as rows, so the
  // file order is t1 (OTU 1, 2), t2 (OTU 1, 2), t3 (OTU 1, 2).
  OwnedMatrix<float> B(2, 3);
  const float values[2][3] = {{1, 2, 0.5f}, {-999, 2.5f, 7}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) B[i][j] = values[i][j];
  const int types[] = {1, 2, 3};
  OwnedMatrix<char> labels = MakeLabels(3, kLabelLength);
  SetLabel(labels, 0, "t1");
  SetLabel(labels, 1, "t2");
  SetLabel(labels, 2, "t3");
  const auto r = RunExpectingRecovery(
      [&] { CheckTraitValues("B.txt", OnePerLine(6), TraitLayout::kTraitsAsRows, B, 2, 3, types, labels); });
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("File B.txt, line 4: 2.5 is not a whole number, but trait t2 is nominal (type 2)."),
            std::string::npos)
      << r.err;

  B[1][1] = 3;  // now every value fits its type; 0.5 is quantitative
  EXPECT_EQ(RunExpectingRecovery(
                [&] { CheckTraitValues("B.txt", OnePerLine(6), TraitLayout::kOTUsAsRows, B, 2, 3, types, labels); })
                .code,
            0);
}

TEST(CheckQuantities, RefusesANegativeValueButNotMissing) {
  EXPECT_EQ(RunExpectingRecovery([] { CheckQuantities("W.txt", OnePerLine(3), {0, -999, 2}); }).code, 0);
  const auto r = RunExpectingRecovery([] { CheckQuantities("W.txt", OnePerLine(3, 5), {0, -999, -2}); });
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("File W.txt, line 7: -2 is negative"), std::string::npos) << r.err;
}

// F before it becomes the session's: a one-sided -999 takes its pair's
// value; the diagonal is 0 for distances and the largest value for
// similarities, the first other diagonal value refused naming its cell.
TEST(CheckPhylogenyPairs, FillsOneSidedMissingAndChecksTheDiagonal) {
  struct Case {
    const char* what;
    PhylogenyForm form;
    std::vector<double> values;
    std::vector<double> after;  // when accepted
    std::size_t filled;
    std::string err;  // when refused: the text after "\nFile F.txt, line L: "
  };
  const auto D = PhylogenyForm::kFullDistances;
  const auto S = PhylogenyForm::kFullSimilarities;
  const auto H = PhylogenyForm::kLowerSimilarities;
  const Case cases[] = {
      {"distances", D, {0, 2, 3, 2, 0, 4, 3, 4, 0}, {0, 2, 3, 2, 0, 4, 3, 4, 0}, 0, ""},
      {"one side missing, either side", D, {0, -999, 3, 2, 0, 4, 3, -999, 0}, {0, 2, 3, 2, 0, 4, 3, 4, 0}, 2, ""},
      {"both sides missing", D, {0, -999, 3, -999, 0, 4, 3, 4, 0}, {0, -999, 3, -999, 0, 4, 3, 4, 0}, 0, ""},
      {"similarities", S, {1, .5, -999, .5, 1, .2, .1, .2, 1}, {1, .5, .1, .5, 1, .2, .1, .2, 1}, 1, ""},
      {"half", H, {1, .5, 1, .1, .2, 1}, {1, .5, 1, .1, .2, 1}, 0, ""},
      {"a distance diagonal", D, {0, 2, 3, 2, 0.5, 4, 3, 4, 0}, {}, 0,
       "line 5: 0.5 on the diagonal (row 2, column 2): the distance of an OTU to itself is 0."},
      {"a missing distance diagonal", D, {-999, 2, 3, 2, 0, 4, 3, 4, 0}, {}, 0,
       "line 1: -999 on the diagonal (row 1, column 1): the distance of an OTU to itself is 0."},
      {"a similarity diagonal", S, {1, .5, .1, .5, 1, .2, .1, .2, .9}, {}, 0,
       "line 9: 0.9 on the diagonal (row 3, column 3): the similarity of an OTU to itself is the largest of the "
       "matrix, 1."},
      {"a half diagonal", H, {1, .5, .8, .1, .2, 1}, {}, 0,
       "line 3: 0.8 on the diagonal (row 2, column 2): the similarity of an OTU to itself is the largest of the "
       "matrix, 1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> values = c.values;
    std::size_t filled = 0;
    const auto r = RunExpectingRecovery(
        [&] { filled = CheckPhylogenyPairs("F.txt", OnePerLine(values.size()), 3, c.form, values); });
    if (c.err.empty()) {
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(values, c.after);
      EXPECT_EQ(filled, c.filled);
    } else {
      EXPECT_EQ(r.code, 2);
      EXPECT_EQ(r.err, "\nFile F.txt, " + c.err + "\n\nfile F.txt ");
    }
  }
}

TEST(CommunitiesWithoutRecords, NamesCommunitiesOfZerosAndMissingOnly) {
  // Communities 1 and 3 hold a record; 2 holds a zero and a missing value.
  OwnedMatrix<float> W(2, 3);
  W[0][0] = 1;
  W[1][1] = -999;
  W[1][2] = 0.5f;
  EXPECT_EQ(CommunitiesWithoutRecords(W, 2, 3), std::vector<int>{1});
  OwnedMatrix<float> E(3, 2);
  E[0][0] = E[0][1] = -999;
  E[1][0] = -999;
  E[2][0] = E[2][1] = -999;
  EXPECT_EQ(CommunitiesAllMissing(E, 3, 2), (std::vector<int>{0, 2}));
}

}  // namespace

}  // namespace session_raw_data_import_test
