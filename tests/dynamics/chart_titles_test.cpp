// The chart title builders: the title each leaves at the end of its chart
// data file, the default scales, the point labels and the biplot scaling,
// worked out by hand from the rules of each builder.
#include "dynamics/chart_titles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "common/temp_folder.hpp"
#include "drawing_recorder.hpp"
#include "dynamics/drawing.hpp"

namespace dynamics_chart_titles_test {

using dynamics_test::RecordingLayer;
using test_common::TempFolder;

namespace {

// Three communities r1 to r3, three traits taken in the order 2, 1, 3 (so SLA, LH, sp) and two
// groups g1 and g2, shared by every test below.
ChartTitleContext Context() {
  ChartTitleContext c;
  c.cohe = StructureFunction::kEnvironmentCongruence;
  c.reseOpt = CommunityResemblanceOption::kCorrelation;
  c.fuzzy = FuzzyMode::kCrisp;
  c.part = DataPartition::kQuantitative;
  c.formattedData = "sFormda.txt";
  c.communityLabels = {"r1", "r2", "r3"};
  c.traitLabels = {"LH", "SLA", "sp"};
  c.traitOrder = {2, 1, 3};
  c.groupLabels = {"g1", "g2"};
  return c;
}

// The text after the data of a chart file: its title.
std::string TitleOf(const std::string& file) {
  // Gives everything after the first blank line, or an empty string when there is none; the data
  // lines of these files never leave a blank line.
  const auto at = file.find("\n\n");
  return at == std::string::npos ? "" : file.substr(at + 2);
}

// kind picks the profile, cohe the structure function, and sqRoOpt the transform that also indexes
// the expected data lines. smwSize is the split moving-window size.
struct ProfileCase {
  const char* name;
  int kind, cohe, sqRoOpt, smwSize;
  std::vector<std::string> varLabels;
  std::string title;
};

class ProfileTitles : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileTitles, TitleIsTheTailOfTheDataFile) {
  const ProfileCase& pc = GetParam();
  TempFolder dir;
  ChartTitleContext c = Context();
  c.cohe = static_cast<StructureFunction>(pc.cohe);
  c.sqRoOpt = pc.sqRoOpt;
  c.smwSize = pc.smwSize;
  std::vector<double> values{0.1, 0.2, 0.3};
  // The returned title, with a final line break, must be the very text written after the data.
  const std::string title = ProfilePrelim(c, ChartLayout{}, 3, values.data(), pc.kind, 1, pc.varLabels);
  EXPECT_EQ(title + "\n", TitleOf(dir.Read("ProfileData.txt")));
  EXPECT_EQ(title, pc.title);
  // The data lines: the values as they are, squared, or one minus the square.
  const char* data[] = {"0.1\n0.2\n0.3\n", "0.01\n0.04\n0.09\n", "0.99\n0.96\n0.91\n"};
  EXPECT_EQ(dir.Read("ProfileData.txt"),
            std::string("PROFILE DATA:\nVertical axis coordinates:\n") + data[pc.sqRoOpt] + "\n" + pc.title + "\n");
}

const std::string kTraits3 = "Traits (cumulative from level 3 down):\nSLALH sp ";

// In SplitMovingWindow, smwSize 2 is shown as a window of 4 units. Kind 12 adds a "Level 2" line
// that kind 10 leaves out.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ProfileTitles,
    ::testing::Values(
        ProfileCase{"SefOverLevels", 1, 1, 0, 1, {},
                    "Levels 1 to 3 vs. \nSEF\nSEF: 1 (congruence community/environmental resemblance)\n"
                    "Resemblance option: 5 (correlation coefficient)\nFuzzy: none (crisp)  Data partition: quantitative\n"
                    "Formatted data (V): sFormda.txt\n" + kTraits3},
        ProfileCase{"SharpnessOmitsResemblanceAndFuzzy", 1, 6, 1, 1, {},
                    "Levels 1 to 3 vs. \nsq. SEF\nSEF: 6 (sharpness of information structure)\n"
                    "Data partition: quantitative\nFormatted data (V): sFormda.txt\n" + kTraits3},
        ProfileCase{"ProbabilityOfAPair", 5, 1, 2, 1, {},
                    "Levels 1 to 3 vs. \nstress function based on probabilities nom.rese. pair r1, r2\n"
                    "Resemblance option: 5 (correlation coefficient)\nFuzzy: none (crisp)  Data partition: quantitative\n"
                    "Reference set option: 1 (random composition hypothesis)\n"
                    "Richness in random community \xE2\x89\xA4 richness in observed community\n"
                    "Performance in random community variable\n"
                    "Formatted data (V): sFormda.txt\n" + kTraits3},
        ProfileCase{"SeriesOfCommunities", 6, 1, 0, 1, {},
                    "Communities r1 to r3 (as a series) vs. \nnominal resemblances to adjacent units\n"
                    "Resemblance option: 5 (correlation coefficient)\nFuzzy: none (crisp)  Data partition: quantitative\n"
                    "Formatted data (V): sFormda.txt\n"},
        ProfileCase{"SplitMovingWindow", 9, 1, 0, 2, {},
                    "Split moving-window analysis\n3 window locations (split moving-window size = 4 units) vs. \n"
                    "velocity of community change\n"
                    "Resemblance option: 5 (correlation coefficient)\nFuzzy: none (crisp)  Data partition: quantitative\n"
                    "Formatted data (V): sFormda.txt\n"},
        ProfileCase{"EnvironmentalAtLevelTwo", 12, 1, 0, 1, {"pH", "N", "alt"},
                    "Variables 1 to 3 vs. SEF environmental\nLevel 2\nSEF: 1 (structural redundancy)\n"
                    "Formatted data (V): sFormda.txt\n"
                    "Variables (cumulative from left to right):\npH  N   alt "},
        ProfileCase{"EnvironmentalKindTen", 10, 1, 0, 1, {"pH", "N", "alt"},
                    "Variables 1 to 3 vs. SEF environmental\nSEF: 1 (structural redundancy)\n"
                    "Formatted data (V): sFormda.txt\n"
                    "Variables (cumulative from left to right):\npH  N   alt "}),
    [](const auto& info) { return std::string(info.param.name); });

// The tick labels of the profile's vertical axis.
std::vector<std::string> TickLabels(int kind, int reseOpt, int sqRoOpt) {
  TempFolder dir;
  RecordingLayer rec;
  ScopedDrawingLayer use(rec);
  ChartTitleContext c = Context();
  c.reseOpt = static_cast<CommunityResemblanceOption>(reseOpt);
  c.sqRoOpt = sqRoOpt;
  std::vector<double> values{0.1, 0.2, 0.3};
  ProfilePrelim(c, ChartLayout{}, 3, values.data(), kind, 1, {});
  std::vector<std::string> labels;
  for (const auto& call : rec.Named("PlotText")) labels.push_back(call.text);
  return labels;
}

// Correlations of a pair run from -1 to 1; squared, from 0 to 1.
TEST(ProfileScale, DefaultsByKindAndTransform) {
  auto has = [](const std::vector<std::string>& labels, const std::string& label) {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
  };
  // Kind 3 with option 5 (correlation) takes the scale -1 to 1; squaring moves it to 0 to 1.
  const auto correlations = TickLabels(3, 5, 0);
  EXPECT_TRUE(has(correlations, "-1"));
  EXPECT_TRUE(has(correlations, "1"));
  const auto squared = TickLabels(3, 5, 1);
  EXPECT_TRUE(has(squared, "0"));
  EXPECT_TRUE(has(squared, "1"));
  EXPECT_FALSE(has(squared, "-1"));
}

// The square transform is applied to the caller's array: 0.5 becomes 0.25 and 0.25 becomes 0.0625.
TEST(ProfileScale, SquareChangesTheCallersValues) {
  TempFolder dir;
  ChartTitleContext c = Context();
  c.sqRoOpt = 1;
  std::vector<double> values{0.5, 0.25};
  ProfilePrelim(c, ChartLayout{}, 2, values.data(), 1, 1, {});
  EXPECT_EQ(values, (std::vector<double>{0.25, 0.0625}));
}

TEST(HistogramTitles, WholeTitleAndTheTailLabel) {
  TempFolder dir;
  ChartTitleContext c = Context();
  const int freq[3] = {1, 5, 2};
  const double stats[7] = {0.2, 0.4, 0.6, 0.55, 0.125, 0.35, 0.1};
  // The title shows stats[3] as the observed value and stats[4] as the probability, stats[5] and
  // stats[6] as the mean and deviation, and a range that ends at stats[2] = 0.6. Kind 1 gives the
  // two-tailed P(|Xo| >= |X|).
  std::string title = HistogramPrelim(c, ChartLayout{}, 2, 1, 3, freq, stats, 1);
  EXPECT_EQ(title,
            "Null frequency distribution of SEF\nSEF: 1 (congruence community/environmental resemblance)\n"
            "Observed value (X): 0.55  Probability P(|Xo| >= |X|): 0.125\n"
            "Range: 0 to 0.6  Classes: 3  Class interval: 0.2\n"
            "Mean: 0.35  Standard dev.: 0.1\n"
            "Fuzzy: none (crisp)  Data partition: quantitative  Formatted data (V): sFormda.txt\n"
            "Hierarchical level: 1\nTraits (cumulative from level 2 down):\nSLALH ");
  EXPECT_EQ(dir.Read("HistogramData.txt"), "HISTOGRAM DATA:\nClass\tFrequency\n1\t1\n2\t5\n3\t2\n\n" + title + "\n");
  // The correlation between two communities: the upper tail.
  c.reseOpt = CommunityResemblanceOption::kCorrelation;
  title = HistogramPrelim(c, ChartLayout{}, 1, 1, 3, freq, stats, 3);
  EXPECT_NE(title.find("Observed value (X): 0.55  Probability P(Xo >= X): 0.125\n"), std::string::npos) << title;
  // A distance between two communities: the lower tail.
  c.reseOpt = CommunityResemblanceOption::kEuclidean;
  title = HistogramPrelim(c, ChartLayout{}, 1, 1, 3, freq, stats, 3);
  EXPECT_EQ(title.substr(0, title.find("Range")),
            "Null frequency distribution of nominal resemblance of communities r1 and r2\n"
            "Resemblance option: 6 (Euclidean distance)\n"
            "Observed value (X): 0.55  Probability P(Xo < X): 0.125\n");
  // relPair[1] = 3 names group g3, but only g1 and g2 exist, so kind 2 throws.
  c.relPair[1] = 3;  // groups g1 and g3: there is no g3
  EXPECT_THROW(HistogramPrelim(c, ChartLayout{}, 1, 1, 3, freq, stats, 2), std::invalid_argument);
  // A histogram with a single class is refused too.
  EXPECT_THROW(HistogramPrelim(c, ChartLayout{}, 1, 1, 1, freq, stats, 1), std::invalid_argument);
}

// Scores of three communities and two environmental variables on two axes.
struct ScatterFixture {
  // The first three scores on each axis are the communities; the last two are the environmental
  // variables used by the biplot.
  std::vector<double> axis1{-2, 1, 3, 0.5, 0.3}, axis2{-1, 0, 2, -0.7, 0.4};
  double* set0[2] = {axis1.data(), axis2.data()};
  double** sets[1] = {set0};
  OwnedMatrix<float> env{3, 2};
  ChartTitleContext c = Context();
  ScatterSettings s;
  ScatterData d;
  ScatterFixture() {
    c.optmain1 = 'E';
    c.envVecTrOpt = VectorTransformation::kCentreAndNormaliseColumns;
    const float values[3][2] = {{0, 12.5}, {5, 13.5}, {10, 1}};
    for (int i = 0; i < 3; ++i)
      for (int v = 0; v < 2; ++v) env[i][v] = values[i][v];
    s.whichLevel = {1};
    // pH takes the values 0, 5, 10 and N the values 12.5, 13.5, 1 over the three communities.
    d.ncsm = 3;
    d.nenv = 2;
    d.env = env.get();
    d.envLabels = {"pH", "N"};
  }
};

// scale = (3 + 2 + |-2| + |-1|) x 0.25 = 2: the variable at (0.5, -0.7)
// is drawn at (1, -1.4); the one at (0.3, 0.4) stays below the threshold
// and is hidden.
TEST(ScatterTitles, EnvironmentalBiplot) {
  TempFolder dir;
  ScatterFixture f;
  f.s.plotType = 2;
  const std::string title = ScatterPrelim(f.c, ChartLayout{}, f.s, f.d, 1, f.sets);
  // The scaled scores are written back into the caller's arrays. The hidden variable's scores
  // become DBL_MAX, and it is left out of the file.
  EXPECT_EQ(f.axis1[3], 1);
  EXPECT_DOUBLE_EQ(f.axis2[3], -1.4);
  EXPECT_EQ(f.axis1[4], DBL_MAX);
  EXPECT_EQ(f.axis2[4], DBL_MAX);
  EXPECT_EQ(title,
            "Formatted data (E): sFormda.txt\n"
            "Axes plotted: 1, 2  Labels: communities , biplot with environmental variables (correlations with axes)\n"
            "Resemblance function: Euclidean distance\n"
            "Vector transformation: 6 (centering and normalization within variables)\n");
  EXPECT_EQ(dir.Read("ScatterData.txt"),
            "Labels\tAxis1\tAxis2\nr1\t-2\t-1\nr2\t1\t0\nr3\t3\t2\npH\t1\t-1.4\n\n" + title + "\n");
}

// "%-1.0f" rounds halves to even; as classes, 0, 5, 10 fall in 1, 5, 9.
TEST(ScatterTitles, EnvironmentalStateLabels) {
  TempFolder dir;
  ScatterFixture f;
  f.s.labels = 3;
  f.s.whichEnv = 1;
  std::string title = ScatterPrelim(f.c, ChartLayout{}, f.s, f.d, 1, f.sets);
  EXPECT_EQ(title.substr(0, title.find('\n', 35)), "Formatted data (E): sFormda.txt\nAxes plotted: 1, 2  Labels: N   states ");
  // N is whichEnv 1, so its states 12.5, 13.5 and 1 print as 12, 14 and 1.
  EXPECT_EQ(dir.Read("ScatterData.txt").substr(0, 41), "Labels\tAxis1\tAxis2\n12\t-2\t-1\n14\t1\t0\n1\t3\t2\n");
  f.s.whichEnv = 0;
  f.s.howEnv = 2;
  ScatterPrelim(f.c, ChartLayout{}, f.s, f.d, 1, f.sets);
  EXPECT_EQ(dir.Read("ScatterData.txt").substr(0, 39), "Labels\tAxis1\tAxis2\n1\t-2\t-1\n5\t1\t0\n9\t3\t2\n");
}

// One community group alone, joined within groups: one line joins r2 to r3.
TEST(ScatterTitles, OneGroupJoined) {
  TempFolder dir;
  ScatterFixture f;
  f.c.optmain1 = 'V';
  f.d.typeCounts = {2};
  const int groups[3] = {1, 2, 2};
  f.d.groupRel = groups;
  f.s.labels = 2;
  f.s.whichGrScatter = 1;
  auto lines = [&](int connect) {
    RecordingLayer rec;
    ScopedDrawingLayer use(rec);
    f.s.connect = connect;
    ScatterPrelim(f.c, ChartLayout{}, f.s, f.d, 1, f.sets);
    return rec.Named("PlotLine").size();
  };
  // Joining within the group adds exactly one PlotLine, the one from r2 to r3.
  EXPECT_EQ(lines(2), lines(0) + 1);
  f.s.connect = 2;
  const std::string title = ScatterPrelim(f.c, ChartLayout{}, f.s, f.d, 1, f.sets);
  EXPECT_EQ(title,
            "Formatted data (V): sFormda.txt\n"
            "Axes plotted: 1, 2  Labels: groups communities (community group g2 only) \n"
            "Connected communities ordered within group as in data\n"
            "Level: 1 \nTrait: SLA\nResemblance option: 5, nominal resemblances\n"
            "Fuzzy: none (crisp)  Data partition: quantitative\n");
  EXPECT_EQ(dir.Read("ScatterData.txt"), "Labels\tAxis1\tAxis2\ng2\t1\t0\ng2\t3\t2\n\n" + title + "\n");
}

// The performance of a type group, from tables rebuilt on copies: the
// codes and W handed in are left as they were.
TEST(ScatterTitles, TypeGroupPerformanceLeavesTheDataAlone) {
  TempFolder dir;
  ScatterFixture f;
  f.c.optmain1 = 'V';
  f.c.traitLabels = {"A", "B"};
  f.c.traitOrder = {2, 1};
  // Three OTUs: codes A B; OTUs 1 and 2 share B = 01 and form one type at
  // level 2 (pooled on B alone); OTU 3 has B = 02.
  OwnedMatrix<char> codes(3, 5);
  std::snprintf(codes[0], 5, "0101");
  std::snprintf(codes[1], 5, "0201");
  std::snprintf(codes[2], 5, "0102");
  OwnedMatrix<float> W(3, 3);
  const float w[3][3] = {{1, 0, 2}, {3, 1, 0}, {0, 5, 4}};
  for (int o = 0; o < 3; ++o)
    for (int i = 0; i < 3; ++i) W[o][i] = w[o][i];
  const int groupCst[2] = {1, 2};  // level 2: type {1, 2} in group 1, type {3} in group 2
  f.d.typeCounts = {3, 2};
  f.d.tcst = 3;
  f.d.codes = codes.get();
  f.d.W = W.get();
  f.d.groupCst = groupCst;
  f.d.nCstGroups = 2;
  f.d.cstGroupLabels = {"P1", "P2"};
  // whichCstGr 1 is type group P1, the type made of OTUs 1 and 2. Each label sums their rows of W
  // per community: 1 + 3 = 4, 0 + 1 = 1 and 2 + 0 = 2.
  f.s.labels = 5;
  f.s.whichCstGr = 1;
  f.s.whichLevelGrCST = 2;
  f.s.whichLevel = {1, 0};
  std::vector<double> b1{-2, 1, 3}, b2{-1, 0, 2};
  double* set1[2] = {b1.data(), b2.data()};
  double** sets[2] = {f.set0, set1};
  ScatterPrelim(f.c, ChartLayout{}, f.s, f.d, 2, sets);
  EXPECT_EQ(dir.Read("ScatterData.txt").substr(0, 39), "Labels\tAxis1\tAxis2\n4\t-2\t-1\n1\t1\t0\n2\t3\t2\n");
  // The rebuilt tables work on copies: OTU 2's code and its W entries are unchanged after the
  // call.
  EXPECT_STREQ(codes[1], "0201");
  EXPECT_EQ(W[1][0], 3);
  EXPECT_EQ(W[0][0], 1);
}

// Each refusal comes before any file is written, so the folder stays empty. The four causes are an
// unknown optmain1, a biplot with no level chosen, whichEnv 2 when the variables count from 0 to
// 1, and axis 2 of two.
TEST(ScatterTitles, Refusals) {
  TempFolder dir;
  {
    ScatterFixture f;
    f.c.optmain1 = 'X';
    EXPECT_THROW(ScatterPrelim(f.c, ChartLayout{}, f.s, f.d, 1, f.sets), std::invalid_argument);
  }
  {
    ScatterFixture f;
    f.c.optmain1 = 'V';
    f.d.typeCounts = {2};
    f.s.plotType = 2;
    f.s.whichLevel = {0};
    EXPECT_THROW(ScatterPrelim(f.c, ChartLayout{}, f.s, f.d, 1, f.sets), std::invalid_argument);
  }
  {
    ScatterFixture f;
    f.s.labels = 3;
    f.s.whichEnv = 2;
    EXPECT_THROW(ScatterPrelim(f.c, ChartLayout{}, f.s, f.d, 1, f.sets), std::invalid_argument);
  }
  {
    ScatterFixture f;
    f.s.whichAxis[1] = 2;
    EXPECT_THROW(ScatterPrelim(f.c, ChartLayout{}, f.s, f.d, 1, f.sets), std::invalid_argument);
  }
  EXPECT_TRUE(dir.Files().empty());
}

}  // namespace

namespace {

// The weight of a trait state: OTUs 1 and 3 hold A = 01, so the labels are
// their summed performances; with no state chosen the states are tried in
// turn and the last one's labels stand.
TEST(ScatterTitles, TraitStateAndConcentrationLabels) {
  TempFolder dir;
  ScatterFixture f;
  f.c.optmain1 = 'V';
  f.c.traitLabels = {"A", "B"};
  f.c.traitOrder = {2, 1};
  OwnedMatrix<char> codes(3, 5);
  std::snprintf(codes[0], 5, "0101");
  std::snprintf(codes[1], 5, "0201");
  std::snprintf(codes[2], 5, "0102");
  OwnedMatrix<float> W(3, 3);
  const float w[3][3] = {{1, 0, 2}, {3, 1, 0}, {0, 5, 4}};
  for (int o = 0; o < 3; ++o)
    for (int i = 0; i < 3; ++i) W[o][i] = w[o][i];
  f.d.typeCounts = {3};
  f.d.tcst = 3;
  f.d.codes = codes.get();
  f.d.W = W.get();
  f.s.labels = 4;
  f.s.whichChar = 0;
  f.s.whichChState = "01";
  std::string title = ScatterPrelim(f.c, ChartLayout{}, f.s, f.d, 1, f.sets);
  EXPECT_NE(title.find("Labels: weights A  01  \n"), std::string::npos) << title;
  const std::string expected = "Labels\tAxis1\tAxis2\n1\t-2\t-1\n5\t1\t0\n6\t3\t2\n";
  EXPECT_EQ(dir.Read("ScatterData.txt").substr(0, expected.size()), expected);
  // With no state chosen, the states "02" and "01" are tried in that order, so the labels of "01"
  // are the ones left.
  f.s.whichChState.clear();
  f.d.traitStates = {"02", "01"};
  ScatterPrelim(f.c, ChartLayout{}, f.s, f.d, 1, f.sets);
  EXPECT_EQ(dir.Read("ScatterData.txt").substr(0, expected.size()), expected);
  // Without codes the labels are empty.
  f.d.codes = nullptr;
  f.s.whichChState = "01";
  ScatterPrelim(f.c, ChartLayout{}, f.s, f.d, 1, f.sets);
  EXPECT_EQ(dir.Read("ScatterData.txt").substr(0, 31), "Labels\tAxis1\tAxis2\n\t-2\t-1\n\t1\t0\n");
  // The groups of a concentration analysis are the points.
  f.s.labels = 6;
  f.d.aocCommunityGroupLabels = {"G1", "G2"};
  f.d.aocTypeGroupLabels = {"T1"};
  title = ScatterPrelim(f.c, ChartLayout{}, f.s, f.d, 1, f.sets);
  EXPECT_NE(title.find("Labels: community and PFT groups \n"), std::string::npos) << title;
  EXPECT_NE(title.find("\nScores: from Analysis of Concentration\nFuzzy: "), std::string::npos) << title;
  EXPECT_EQ(dir.Read("ScatterData.txt"), "Labels\tAxis1\tAxis2\nG1\t-2\t-1\nG2\t1\t0\nT1\t3\t2\n\n" + title + "\n");
}

// A community biplot on the level whose trait is "sp": each type is
// labelled with the first four letters of (the last of) its species.
TEST(ScatterTitles, CommunityBiplotAtTheSpeciesLevel) {
  // whichLevel picks level 3, the species level, with two types. Each row of the map is a type and
  // each column a species: type 1 holds Festuca alone, type 2 both, so its last species gives
  // "Brom". The scale of 2 doubles the type scores 0.9 and 0.1.
  TempFolder dir;
  ScatterFixture f;  // traits LH, SLA, sp in the order SLA, LH, sp
  f.c.optmain1 = 'V';
  f.d.typeCounts = {4, 3, 2};
  f.s.plotType = 2;
  f.s.whichLevel = {0, 0, 1};
  std::vector<double> x{-2, 1, 3, 0.9, 0.1}, y{-1, 0, 2, 0.1, 0.9};
  double* set[2] = {x.data(), y.data()};
  double** sets[3] = {set, set, set};
  OwnedMatrix<char> map(2, 3);
  std::snprintf(map[0], 3, "10");
  std::snprintf(map[1], 3, "11");
  f.d.tcst = 2;
  f.d.cstSppMap = map.get();
  f.d.species = {"Festuca", "Bromus"};
  const std::string title = ScatterPrelim(f.c, ChartLayout{}, f.s, f.d, 3, sets);
  EXPECT_NE(title.find("Labels: communities , biplot with PFTs (correlations with axes)\n"
                       "Levels (starting at the label, ending at the larger square):\n3 \n"
                       "Traits (cumulative from level 3 down):\nSLALH sp \n"),
            std::string::npos)
      << title;
  EXPECT_EQ(dir.Read("ScatterData.txt"),
            "Labels\tAxis1\tAxis2\nr1\t-2\t-1\nr2\t1\t0\nr3\t3\t2\nFest\t1.8\t0.2\nBrom\t0.2\t1.8\n\n" + title + "\n");
}

}  // namespace

}  // namespace dynamics_chart_titles_test
