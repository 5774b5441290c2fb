// The intermediate results of the joint permutation test: the observed part
// of a small case worked out by hand, and the blocks each measure and the
// phylogeny add or leave out (the file's opening and replacement are tested
// with the functional analysis, tests/functional/scaling_up_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "functional/joint_fixture.hpp"
#include "functional/joint_permutation.hpp"
#include "functional/permutation_test_report.hpp"
#include "numeric/random.hpp"

namespace functional_permutation_test_report_test {

namespace {

// Runs the test with its intermediate results going to a temporary file and
// returns what was written.
std::string Trace(JointData& d) {
  // If no temporary file can be opened, the returned text matches no expected trace, so the
  // calling test fails on its comparison instead of handing a null file to the permutation test.
  std::FILE* f = std::tmpfile();
  if (!f) return "no temporary file";
  // The trace goes to the file only when saveIntermediate is set; NothingIsWrittenWithoutTheFlag
  // checks that the file alone writes nothing.
  d.in().saveIntermediate = true;
  d.in().rndDataFile = f;
  PermTest_FunctionalPhyl_Correl(&d.in());
  std::string text;
  // After the run the file position is at the end of what was written, so without the rewind fread
  // would return nothing.
  std::rewind(f);
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
  std::fclose(f);
  // Clearing the pointer after fclose keeps the input record from holding a closed file if the
  // same data is run again.
  d.in().rndDataFile = nullptr;
  return text;
}

int Occurrences(const std::string& text, const std::string& what) {
  int count = 0;
  // Each search restarts one character after the last match, so overlapping matches count: "aa" in
  // "aaa" gives 2.
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++count;
  return count;
}

// Three communities, two OTUs, one trait, one type, one variable.
// W1 = (1, 0), (0, 1), (.5, .5): T = (0, 2, 1) / sqrt(5), DT = (.894427,
// .447214, .447214); E = (0, 1, 3): DE = (1, 3, 2); r(TE) = corr((2, 1, 1),
// (1, 3, 2)) = -sqrt(3)/2. X = W U = (1, .5, 1.5): DX = (.5, .5, 1), r(XE) =
// 0, r(XT) = -.5, r(XE.T) = -(.5 sqrt(3)/2) / (sqrt(.75) sqrt(.25)) = -1.
// Sb = identity, no root: Q = 0, 0, .5, equivalent numbers 1, 1, 2.
JointData Small(int nIter) {
  // B = (0, 2), the W rows (1, 0), (0, 1), (1, 1), U = (1, .5), Sb the identity and E = (0, 1, 3)
  // are the values the hand calculation above starts from.
  JointData d = JointData::Blank(3, 2, 1, 1, 1);
  d.B[1][0] = 2;
  d.W[0][0] = d.W[1][1] = d.W[2][0] = d.W[2][1] = 1;
  d.U[0][0] = 1, d.U[1][0] = 0.5;
  d.Sb[0][0] = d.Sb[1][1] = 1;
  d.E[1][0] = 1, d.E[2][0] = 3;
  JointOptions o;
  // Without the phylogeny and without the square root, the trace ends with the Rao block of the
  // traits, which is the last block the expected text holds.
  o.phylogeny = false;
  o.sqrtRaoTraits = false;
  o.nIter = nIter;
  d.Finish(o);
  return d;
}

TEST(JointTrace, ObservedPartOfASmallCase) {
  JointData d = Small(1);
  // The lower triangles of DT, DE and DR are printed row by row. DR holds the differences of the
  // equivalent numbers 1, 1, 2: (0), (0, 0), (1, 1, 0).
  const std::string expected =
      "\nPERMUTATION TEST FOR CORRELATIONS ro(XE), ro(TE) AND ro(RE), AND PARTIAL CORRELATIONS ro(XE.T), ro(XE.TR)\n"
      "INTERMEDIATE RESULTS\n"
      "\nObserved trait matrix (B):\n0\t\n2\t\n"
      "\nMatrix W (3 communities by 2 OTUs):\n1\t0\t\n0\t1\t\n1\t1\t\n"
      "\n\nMatrix T (comunity weighted means traits in 3 communities by 1 traits) computed after B (T = W x B):\n"
      "0\t\n0.894427\t\n0.447214\t\n"
      "\nResemblance matrix DT between 3 communities (based on matrix T of traits by communities):\n"
      "0\t\n0.894427\t0\t\n0.447214\t0.447214\t0\t\n"
      "\nResemblance matrix DE between 3 communities (based on matrix E of ecological variables by communities):\n"
      "0\t\n1\t0\t\n3\t2\t0\t\n"
      "\nMatrix correlation between DT and DE:\t-0.866025\n"
      "\nObserved belonging matrix (U):\n1\t\n0.5\t\n"
      "\nObserved ro(XT)=\t-0.5\nObserved ro(XE)=\t0\nObserved ro(XE.T)=\t-1\n"
      "\nObserved similarity matrix (Sb) between OTUs, based on the traits:\n:1\t0\t\n0\t1\t\n"
      "\n\nRao entropy vector R (3 communities) computed after Sb and expressed as equivalent number of OTUs "
      "(Kembry 2007):\n1\t1\t2\t\n"
      "\nResemblance matrix DR comparing communities based on their Rao entropy: \n0\t\n0\t0\t\n1\t1\t0\t\n"
      "\n";
  // The whole trace is compared byte for byte, so any change in wording, the six significant
  // digits or the tab written after every value fails here.
  EXPECT_EQ(Trace(d), expected);
  // The caller's DE is transposed for printing and back.
  EXPECT_EQ(d.DE[0][2], 3);
  // The lower cell still holds 0 after the run, so the transposition used for printing has been
  // undone.
  EXPECT_EQ(d.DE[2][0], 0);
}

TEST(JointTrace, OneIterationWritesTheThreeBlocksAfterTheirCounts) {
  JointData d = Small(2);
  // The generator is seeded before the trace so that the order in which the two arrangements are
  // drawn is the same on every run.
  InitRndNumberGenerator(1);
  const std::string text = Trace(d);
  // Two OTUs, two iterations: both arrangements are taken, the identity
  // first, then the exchange.
  EXPECT_EQ(Occurrences(text, "\n\nITERATION\t1\n"), 3);
  EXPECT_EQ(Occurrences(text, "\n\nITERATION\t2\n"), 3);
  // Six lines: one per permuted block (traits, belonging, similarities) in each of the two
  // iterations.
  EXPECT_EQ(Occurrences(text, "\nOrder of original OTUs in permuted "), 6);
  const std::size_t trait = text.find("Permuted trait matrix (Brnd):\n");
  const std::size_t types = text.find("Permuted belonging matrix (Urnd) based on traits:\n");
  const std::size_t sims = text.find("Permuted similarity matrix (Srnd):\n");
  ASSERT_NE(trait, std::string::npos);
  ASSERT_NE(types, std::string::npos);
  ASSERT_NE(sims, std::string::npos);
  // The permuted blocks appear in the order traits, belonging, similarities; these two checks
  // together fix that order.
  EXPECT_LT(trait, types);
  EXPECT_LT(types, sims);
  EXPECT_NE(text.find("\n\nMatrix Trnd (3 communities by 1 traits) generated after Brnd (Trnd = W x Brnd):\n"),
            std::string::npos);
  EXPECT_NE(text.find("\nResemblance matrix DT between 3 communities:\n"), std::string::npos);
  EXPECT_NE(text.find("\n\nMatrix Xrnd (3 communities by 1 PFTs) generated after Urnd (Xrnd = W x Urnd):\n"),
            std::string::npos);
  EXPECT_NE(text.find("\nResemblance matrix DX between 3 communities:\n"), std::string::npos);
  EXPECT_NE(text.find("\nResemblance matrix DR between 3 communities:\n"), std::string::npos);
  // The counters are written raw; the identity, taken again, reaches its
  // own value (each counter 1 after iteration 1).
  const std::size_t kept = text.find("Brnd:\t1\t2\t\n"), exchanged = text.find("Brnd:\t2\t1\t\n");
  ASSERT_NE(kept, std::string::npos);
  ASSERT_NE(exchanged, std::string::npos);
  // The unchanged order (1, 2) is written before the exchanged one (2, 1), which is the order the
  // comment above gives for the two iterations.
  EXPECT_LT(kept, exchanged);
  // With the identity, ro(TE) equals the observed -0.866025, so the observed value is reached once
  // and the cumulative frequency is 1 after iteration 1.
  EXPECT_NE(text.find("\nIteration 1\tRandom ro(TE) =\t-0.866025\tCummulative frequency for ro(TE)=1\n"),
            std::string::npos);
  EXPECT_NE(text.find("Cummulative frequency for ro(XE)=1\tCummulative frequency for ro(XE.T)=NA\n"),
            std::string::npos);  // r(XE.T) over 3 pairs: too few
  // DR = (0, 1, 1) against DE = (1, 3, 2): r(RE) = sqrt(3)/2 whatever the
  // arrangement of two OTUs with the same abundances in community 3.
  EXPECT_NE(text.find("\nIteration 1\tRandom ro(RE) =\t0.866025\t"), std::string::npos);
  EXPECT_NE(text.find("\nIteration 2\tRandom ro(RE) =\t0.866025\t"), std::string::npos);
  // Both iterations reach the observed ro(RE), so the frequency is 1 after the first and 2 after
  // the second.
  EXPECT_NE(text.find("\tCummulative frequency for ro(RE)=1\t"), std::string::npos);
  EXPECT_NE(text.find("\tCummulative frequency for ro(RE)=2\t"), std::string::npos);
}

TEST(JointTrace, NothingIsWrittenWithoutTheFlag) {
  JointData d = Small(3);
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  d.in().saveIntermediate = false;
  d.in().rndDataFile = f;
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in()));
  // Position 0 means nothing was written, even though the run was given an open file.
  EXPECT_EQ(std::ftell(f), 0);
  std::fclose(f);
}

// For each measure, the strings in present must each appear in the trace and those in absent must
// not. Only the last case sets SfIsDissimilarity to false.
struct MeasureCase {
  const char* name;
  int measure;
  bool phylogeny;
  std::vector<std::string> present;
  std::vector<std::string> absent;
  bool SfIsDissimilarity = true;
};

// Measures 1, 2 and 3 are tried with the phylogeny, and measure 3 also without it. The case names
// become test names, so they use underscores only.
const MeasureCase kMeasures[] = {
    {"mantel_phylogeny", 1, true,
     {"\nResemblance matrix DE between 6 communities", "\nMatrix correlation between DT and DE:\t",
      "\nObserved dissimilarity matrix (Sf) in the range 0-1 between OTUs, based on the phylogeny:\n:",
      "\n\nRao entropy vector R (6 communities) computed after Sf and expressed as equivalent number of OTUs "
      "(Kembry 2007):\n",
      "\nResemblance matrix DRaoPhyl comparing communities after based on their Rao entropy using phylogenetic "
      "distances: \n",
      "Permuted belonging matrix (Qrnd) based on phylogeny:\n",
      "\nOrder of original OTUs in permuted belongin matrix Qrnd:\t",
      "\n\nMatrix Prnd (6 communities by 3 taxa) generated after Qrnd (Prnd = W x Qrnd):\n",
      "\nResemblance matrix DP between 6 communities:\n",
      "\nIteration 1\tRandom values and cummulative frequencies for the following:\n ro(PE) =\t",
      "Permuted phylogenetic similarity matrix (Sf_rnd):\n",
      "\n\nRao entropy vector Rrnd (6 communities) generated after phylogenetic resemblances Sf_rnd and expressed as "
      "equivalent number of OTUs (Kembry 2007):\n",
      "\nIteration 1\tRandom ro(FE) =\t"},
     {"Matrix E of communities"}},
    {"procrustes", 2, true,
     {"\nMatrix E of communities by ecological variables):\n", "\nProcrustes correlation between T and E:\t",
      "Random ro(XE.R) =\tNA\tRandom ro(TE.R) =\tNA\tRandom ro(XT.R) =\tNA\tRandom ro(XE.TR) =\t",
      "Permuted phylogenetic similarity matrix (Sf_rnd):\n"},
     {"Resemblance matrix", "DRaoPhyl", "Matrix correlation"}},
    {"rv_without_phylogeny", 3, false,
     {"\nRV coefficient between T and E:\t",
      "Random ro(XE.R) =\tNA\tRandom ro(TE.R) =\tNA\tRandom ro(XT.R) =\tNA\tRandom ro(XE.TR) =\t"},
     {"Resemblance matrix", "Sf", "Qrnd", "Prnd", "ro(FE)", "ro(PE)"}},
    {"rv_phylogeny_as_similarities", 3, true,
     {"\nObserved similarity matrix (Sf) in the range 0-1 between OTUs, based on the phylogeny:\n:"},
     {"dissimilarity matrix (Sf)"},
     false},
};

class JointTraceMeasures : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(JointTraceMeasures, BlocksFollowTheMeasureAndThePhylogeny) {
  const MeasureCase& k = GetParam();
  JointOptions o;
  o.measure = k.measure;
  o.phylogeny = k.phylogeny;
  o.SfIsDissimilarity = k.SfIsDissimilarity;
  o.nIter = 2;
  // Reference builds its data from the options, so the measure and the phylogeny flag must be set
  // before this call.
  JointData d = JointData::Reference(o);
  InitRndNumberGenerator(3);
  const std::string text = Trace(d);
  for (const std::string& s : k.present) EXPECT_NE(text.find(s), std::string::npos) << s;
  for (const std::string& s : k.absent) EXPECT_EQ(text.find(s), std::string::npos) << s;
  // The phylogeny adds two permutation-order lines to the count: 5 instead of 3.
  EXPECT_EQ(Occurrences(text, "\nOrder of original OTUs in permuted "), k.phylogeny ? 5 : 3);
}

INSTANTIATE_TEST_SUITE_P(Measures, JointTraceMeasures, ::testing::ValuesIn(kMeasures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JointTrace, StatisticText) {
  // NaN is written as "NA", as in the ro(XE.T) frequency of the small case. Other values take six
  // significant digits, so 1e6 becomes "1e+06".
  EXPECT_EQ(JointStatisticText(std::numeric_limits<double>::quiet_NaN()), "NA");
  EXPECT_EQ(JointStatisticText(0.25), "0.25");
  EXPECT_EQ(JointStatisticText(1e6), "1e+06");
  EXPECT_EQ(JointStatisticText(-0.8660254037844386), "-0.866025");
}

}  // namespace

}  // namespace functional_permutation_test_report_test
