// The statistics, footnotes and diversity sections of the functional-analysis
// report, written from a record and a run set by hand: the order of the
// statistics (not the record's), "%g" and "NA", the lines each option
// chooses, and the Rp heading by the square-root preference.
#include "base/missing.hpp"
#include "functional/statistics_report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "functional/permutation_test_report.hpp"

namespace functional_statistics_report_test {

namespace {


std::string Written(void (*write)(std::FILE*, const ScalingUpRun&, const PermTest_FunctionalPhyl_Correl_Input&),
                    const ScalingUpRun& run, const PermTest_FunctionalPhyl_Correl_Input& rec) {
  // Returns a marker text instead of throwing when no temporary file can be had, so a test that
  // compares against the expected report fails on content rather than crashing.
  std::FILE* f = std::tmpfile();
  if (!f) return "no temporary file";
  // The writer leaves the file position at the end of what it wrote; without rewinding, the first
  // fread would return 0 and the text would come back empty.
  write(f, run, rec);
  std::string text;
  std::rewind(f);
  char buffer[4096];
  // Reads in 4096-byte chunks until fread returns 0, so a report of any length is collected whole;
  // the file is closed only after the last read.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, got);
  std::fclose(f);
  return text;
}

// The joint-test statistics section as written for this run and record, taken from the temporary
// file as one string.
std::string Statistics(const ScalingUpRun& run, const PermTest_FunctionalPhyl_Correl_Input& rec) {
  return Written(&WriteJointStatistics, run, rec);
}
// WriteDiversitySections takes no record, so a capture-free lambda adapts it to the three-argument
// pointer type of Written and ignores the default-built record it is handed.
std::string Diversity(const ScalingUpRun& run) {
  PermTest_FunctionalPhyl_Correl_Input unused;
  return Written([](std::FILE* f, const ScalingUpRun& r, const PermTest_FunctionalPhyl_Correl_Input&) {
    WriteDiversitySections(f, r);
  }, run, unused);
}

// Each test starts from this configuration: two communities, three OTUs, two fuzzy types, no
// traits, 99 iterations, and no phylogeny until WithPhylogeny is called; tests change s_, d_, run_
// or a copy of rec_ from there.
class StatisticsReport : public ::testing::Test {
 protected:
  void SetUp() override {
    s_.correlation = CorrelationMeasure::kMantel;
    s_.twoTailed = true;
    s_.restriction = PermutationRestriction::kNone;
    s_.weightedNullModel = false;
    s_.fuzzy = FuzzyMode::kBelonging;
    // These two values appear verbatim in the expected report text; 4000000000 exceeds the largest
    // 32-bit signed int, so the expected "Random generator seed: 4000000000" shows it printed as
    // unsigned.
    s_.iterations = 99;
    s_.seed = 4000000000u;
    s_.print.digits = 6;
    s_.includePhylogeny = false;
    d_.phylogeny.type = PhylogenyMatrixType::kDissimilarities;
    s_.sqrtRaoTraits = true;
    s_.sqrtRaoPhylogeny = false;
    // run_ holds pointers to s_ and d_, so any change a test makes to the settings or data after
    // SetUp is seen by the writers without reassigning these.
    run_.settings = &s_;
    run_.data = &d_;
    run_.nComm = 2;
    run_.nOTU = 3;
    rec_.nOTU = 3;
    run_.nTraits = 0;
    run_.traitsOfTVary = true;  // T as it would be where a trait varies
    // g and the members counts become "Number of fuzzy types:\t2" and "Number of OTUs in each
    // type:\t2\t1\t" in the report; nTraits 0 leaves the "Traits:" line with only its tab.
    run_.g = 2;
    run_.members = OwnedVector<int>(2);
    run_.members[0] = 2;
    run_.members[1] = 1;
    // D, Rf and FR are chosen so FR = D - Rf holds exactly (0.5 - 0.125 = 0.375, 0.25 - 0.1 =
    // 0.15) and each prints briefly under "%g".
    run_.D = Vector({0.5, 0.25});
    run_.Rf = Vector({0.125, 0.1});
    run_.FR = Vector({0.375, 0.15});
    // Distinct values in the record's order, probabilities a hundredth of them.
    for (int s = 0; s < kTraitStatistics; ++s) {
      // Each slot gets its own value, so a printed line shows which slot it read:
      // "r(XE)=\t0.1\tP=\t0.01" is slot 0 and "r(XE.T)=\t0.3" is slot 2, which shows the report
      // order differs from the record's.
      rec_.ro[s] = 0.1 * (s + 1);
      rec_.prob[s] = 0.01 * (s + 1);
    }
    for (int s = 0; s < kPhylStatistics; ++s) {
      // Negative values with probabilities in steps of 0.02 keep the phylogenetic slots apart from
      // the trait ones: slot 0 prints as ro(BF) -0.1 with P 0.02, and slot 1 as r(FE) -0.2 with P
      // 0.04.
      rec_.roPhyl[s] = -0.1 * (s + 1);
      rec_.probPhyl[s] = 0.02 * (s + 1);
    }
  }
  // Builds an OwnedVector sized to the list and copies the values in list order.
  static OwnedVector<double> Vector(std::initializer_list<double> values) {
    OwnedVector<double> v(static_cast<int>(values.size()));
    int i = 0;
    for (double x : values) v[i++] = x;
    return v;
  }
  // Both the settings flag and the record flag are set, since the report lines read the record
  // while other parts read the settings; Q is sized nOTU by 2, and PR equals D - Rp (0.5 - 0.3 =
  // 0.2, 0.25 - 0.2 = 0.05).
  void WithPhylogeny() {
    s_.includePhylogeny = true;
    rec_.phylogeny = true;
    run_.Q = OwnedMatrix<double>(3, 2);
    run_.P = OwnedMatrix<double>(2, 2);
    run_.Rp = Vector({0.3, 0.2});
    run_.PR = Vector({0.2, 0.05});
  }

  FunctionalSettings s_;
  CommunityDataView d_;
  ScalingUpRun run_;
  PermTest_FunctionalPhyl_Correl_Input rec_;
};

TEST_F(StatisticsReport, ReportOrderAndFormatOfTheStatistics) {
  // Overwrites the TE slot with a long value so that print.digits 6 can be seen rounding it to
  // 0.123457.
  rec_.ro[kRoTE] = 0.123456789;
  const std::string text = Statistics(run_, rec_);
  // Cutting at "\nNumber of iterations" isolates the heading and the five statistic lines; the
  // lines come in the report's order TE, XE, XE.T, RE, XE.TR, not slot order.
  EXPECT_EQ(text.substr(0, text.find("\nNumber of iterations")),
            "\nThe statistics shown below are matrix (Mantel) correlations.\n"
            "\nStatistics and probabilities*:\n"
            "Convergence (TCAP): r(TE)=\t0.123457\tP=\t0.02\n"
            "Both TCAP and Divergence (TDAP): r(XE)=\t0.1\tP=\t0.01\n"
            "TDAP: r(XE.T)=\t0.3\tP=\t0.03\n"
            "Alpha divergence (correlation between environmental variables and Rao entropy): r(RE)=\t0.4\tP=\t0.04\n"
            "Beta divergence: r(XE.TR)=\t0.5\tP=\t0.05\n");
  EXPECT_NE(text.find("\nNumber of iterations for permutation tests: 99\nRandom generator seed: 4000000000\n"
                      "Permutations of OTUs: Unrestricted\n"
                      "Permutation tests generated TWO-tailed p-values based on Mantel correlations.\n"
                      "\nNumber of fuzzy types:\t2\nTraits:\t\nNumber of OTUs in each type:\t2\t1\t\n"
                      "\n(*)Probability of finding more extreme correlations involving matrices T and X, and vector R, "
                      "under null model described in Brenvik et al. (2009).\n"),
            std::string::npos)
      << text;
  // Without the phylogeny, no PSAP block is written; with no NaN in the record, "NA" appears
  // nowhere.
  EXPECT_EQ(text.find("PSAP"), std::string::npos);
  EXPECT_EQ(text.find("NA"), std::string::npos);
}

TEST_F(StatisticsReport, PhylogeneticStatisticsInTheirOrder) {
  WithPhylogeny();
  const std::string text = Statistics(run_, rec_);
  const std::string expected =
      "\nPhylogenetic signal at OTU (species) level ro(BF) = \t-0.1\tP=\t0.02"
      "\n\nPhylogenetically structured assembly patterns (PSAP):\n"
      "Correlation of PSAP to ecological variables: ro(PE)=\t-0.3\tP=\t0.06\n"
      "Correlation of PSAP to TCAP: ro(PT)=\t-0.4\tP=\t0.08\n"
      "Correlation of PSAP to both TCAP and TDAP: ro(PX)=\t-0.5\tP=\t0.1\n"
      "Correlation of PSAP to TDAP: ro(PX.T)=\t-0.6\tP=\t0.12\n"
      "Removing phylogeny from TCAP: ro(TE.P)=\t-0.7\tP=\t0.14\n"
      "Removing phylogeny from both TCAP and TDAP: ro(XE.P)=\t-0.8\tP=\t0.16\n"
      "Removing phylogeny from TDAP: ro(XE.TP)=\t-0.9\tP=\t0.18\n"
      "Removing TCAP from phylogeny: ro(PE.T)=\t-1\tP=\t0.2\n"
      "Removing TCAP and TDAP from phylogeny: ro(PE.X)=\t-1.1\tP=\t0.22\n"
      "Alpha divergence (correlation between environmental variables and Rao entropy based on phylogeny): "
      "r(FE)=\t-0.2\tP=\t0.04\n"
      "\n(*)Probability of finding more extreme correlations involving matrices T, X and P, and vector R, under null "
      "models described in Brenvik et al. (2009) and Brenvik & Ostrel (2010).\n";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  // This wording belongs to a null model other than the one set here, so it must not appear.
  EXPECT_EQ(text.find("keeping fixed the community matrix W"), std::string::npos);
}

// The lines each option chooses.
struct OptionCase {
  const char* name;
  // The int is cast to CorrelationMeasure; the cases use 1 for Mantel, 2 for Procrustes and 3 for
  // RV.
  int measure;
  bool twoTailed;
  // The int is cast to FuzzyMode; the cases use 3 where the report counts fuzzy types and 0 where
  // it counts crisp types.
  int fuzzyOption;
  bool weighted;
  std::vector<const char*> present;
  std::vector<const char*> absent;
};

TEST_F(StatisticsReport, LinesChosenByTheOptions) {
  const char* one = "Permutation tests generated ONE-tailed p-values based on Mantel correlations, except for partial "
                    "correlations, which are always two-tailed tests.\n";
  const char* two = "Permutation tests generated TWO-tailed p-values based on Mantel correlations.\n";
  const char* notWeighted =
      "Probability of an OTU occurring in a community was NOT weighted by its frequency in the community set.\n";
  const char* weighted =
      "Probability of an OTU occurring in a community was weighted by its frequency in the community set.\n";
  // The Procrustes case lists both tail lines as absent, so that measure prints neither the
  // one-tailed nor the two-tailed line.
  const OptionCase cases[] = {
      {"Mantel, one-tailed", 1, false, 3, false,
       {"\nThe statistics shown below are matrix (Mantel) correlations.\n", one, notWeighted}, {two, weighted}},
      {"Procrustes", 2, true, 0, false,
       {"\nThe statistics shown below are Procrustes correlations (traceW).\n", "\nNumber of crisp types:\t2\n"},
       {one, two}},
      {"RV, weighted", 3, false, 3, true,
       {"\nThe statistics shown below are RV coefficients (Dalquen 1973).\n", "\nNumber of fuzzy types:\t2\n",
        weighted},
       {one, two, notWeighted}},
  };
  // Every case sets all four settings it reads, so nothing carries over from the case before in
  // the shared s_.
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    s_.correlation = static_cast<CorrelationMeasure>(c.measure);
    s_.twoTailed = c.twoTailed;
    s_.fuzzy = static_cast<FuzzyMode>(c.fuzzyOption);
    s_.weightedNullModel = c.weighted;
    const std::string text = Statistics(run_, rec_);
    for (const char* line : c.present) EXPECT_NE(text.find(line), std::string::npos) << line;
    for (const char* line : c.absent) EXPECT_EQ(text.find(line), std::string::npos) << line;
  }
}

TEST_F(StatisticsReport, NestingGroupsOfRestrictedPermutations) {
  s_.restriction = PermutationRestriction::kWithinNesting;
  // Three entries match rec_.nOTU; the record borrows this stack array only for the one call
  // below.
  int nesting[] = {1, 2, 2};
  rec_.restrictPermutation = 1;
  rec_.nesting = nesting;
  EXPECT_NE(Statistics(run_, rec_).find("Permutations of OTUs: Restricted within the following groups:\n"
                                        "Nesting groups for 3 OTUs:\t1\t2\t2\t\n"),
            std::string::npos);
}

// "NA" for a statistic or probability that is NaN, and the note after the
// weighting line when one of the statistics shown is NA.
struct NotComputableCase {
  const char* name;
  bool phylogeny;
  // Applied to a copy of the fixture record, so each case spoils a single value.
  void (*spoil)(PermTest_FunctionalPhyl_Correl_Input&);
  const char* shown;
  bool note;
};

TEST_F(StatisticsReport, NotComputableStatistics) {
  WithPhylogeny();
  using Rec = PermTest_FunctionalPhyl_Correl_Input;
  const NotComputableCase cases[] = {
      {"nothing", true, [](Rec&) {}, "", false},
      {"r(RE)", false, [](Rec& r) { r.ro[kRoRE] = kNaN; }, "r(RE)=\tNA\tP=\t0.04\n", true},
      {"P of r(XE.T)", false, [](Rec& r) { r.prob[kRoXE_T] = kNaN; }, "r(XE.T)=\t0.3\tP=\tNA\n", true},
      {"a statistic not shown", false, [](Rec& r) { r.ro[kRoTY] = kNaN; }, "", false},
      {"phylogenetic, without the phylogeny", false, [](Rec& r) { r.roPhyl[kRoPE] = kNaN; }, "", false},
      {"phylogenetic", true, [](Rec& r) { r.roPhyl[kRoPE] = kNaN; }, "ro(PE)=\tNA\tP=\t0.06\n", true},
      {"P of r(FE)", true, [](Rec& r) { r.probPhyl[kRoFE] = kNaN; }, "r(FE)=\t-0.2\tP=\tNA\n", true},
  };
  for (const NotComputableCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Copying keeps each spoiled value confined to its own case, while the phylogeny flag is set
    // on both the copy and the shared settings.
    PermTest_FunctionalPhyl_Correl_Input copy = rec_;
    copy.phylogeny = c.phylogeny;
    s_.includePhylogeny = c.phylogeny;
    c.spoil(copy);
    const std::string text = Statistics(run_, copy);
    // An empty expected line means the case checks only whether the note is there.
    if (*c.shown) {
      EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    }
    const std::string weighting =
        "Probability of an OTU occurring in a community was NOT weighted by its frequency in the community set.\n";
    // The note must come right after the weighting line; a NaN in a slot that is not printed, such
    // as TY, or a phylogenetic slot while the phylogeny is off, leaves the note out.
    EXPECT_EQ(text.find(weighting + kJointNotComputableNote) != std::string::npos, c.note) << text;
    EXPECT_EQ(text.find("NA: not computable") != std::string::npos, c.note);
  }
}

// The statistics E's communities leave NA, each line naming the variables
// of E with their communities and those the statistics need: one line for
// the statistics naming the same, in the order the report prints them
// (the phylogenetic ones after those on T, each under its own name); a
// variable without spread where it has values is said to be so, and then
// the line of statistics without variation comes first, as it does where
// another statistic is NA for another cause, but not where the room of E
// alone explains every NA.
TEST_F(StatisticsReport, StatisticsNAForTheCommunitiesOfENameTheShortVariables) {
  WithPhylogeny();
  // Labels are held in modifiable char arrays because envLabels is an array of char pointers;
  // index 0 prints as Snow and index 1 as Rain.
  char snow[] = "Snow", rain[] = "Rain", third[] = "3";
  char* labels[] = {snow, rain, third};
  d_.envLabels = labels;
  using Rec = PermTest_FunctionalPhyl_Correl_Input;
  // Indices below kTraitStatistics mark the trait slots, and the rest are shifted down into the
  // phylogenetic slots; both the statistic and its P become NaN and the slot is flagged as lacking
  // room.
  const auto na = [](Rec& r, int s) {
    if (s < kTraitStatistics) {
      r.ro[s] = r.prob[s] = kNaN;
      r.noRoom[s] = true;
    } else {
      r.roPhyl[s - kTraitStatistics] = r.probPhyl[s - kTraitStatistics] = kNaN;
      r.noRoomPhyl[s - kTraitStatistics] = true;
    }
  };
  struct Case {
    const char* name;
    // The lambda's own type is passed by reference so that capture-free case lambdas can call it
    // through a plain function pointer.
    void (*spoil)(Rec&, decltype(na)&);
    const char* lines;
    bool generic;
  };
  const Case cases[] = {
      {"r(XE.T) one direction, r(XE.TR) without room",
       [](Rec& r, decltype(na)& f) {
         f(r, kRoXE_T);
         f(r, kRoXE_TR);
         // Going by the expected text, each entry holds the statistic, the index of the variable
         // in E, the communities with values, the communities needed, and true for "fewer
         // communities" or false for "no spread".
         r.shortOfE = {{kRoXE_T, 0, 7, 8, true}, {kRoXE_TR, 0, 7, 9, true}};
       },
       "NA for r(XE.T): fewer communities with a value of E than the controls need (Snow: values at 7 communities, "
       "the partial needs 8).\nNA for r(XE.TR): fewer communities with a value of E than the controls need (Snow: "
       "values at 7 communities, the partial needs 9).\n",
       false},
      {"the same variable for a partial on P and one on T and P",
       [](Rec& r, decltype(na)& f) {
         f(r, kTraitStatistics + kRoXE_TP);
         f(r, kTraitStatistics + kRoTE_P);
         f(r, kTraitStatistics + kRoPE_X);
         // Listed in a different order from the one printed: ro(TE.P) comes first, and the two
         // statistics that share variable 1 with a need of 6 are joined on one line.
         r.shortOfE = {{kTraitStatistics + kRoPE_X, 1, 4, 6, true},
                       {kTraitStatistics + kRoXE_TP, 1, 4, 6, true},
                       {kTraitStatistics + kRoTE_P, 1, 4, 5, true}};
       },
       "NA for ro(TE.P): fewer communities with a value of E than the controls need (Rain: values at 4 communities, "
       "the partial needs 5).\nNA for ro(XE.TP), ro(PE.X): fewer communities with a value of E than the controls need "
       "(Rain: values at 4 communities, the partial needs 6).\n",
       false},
      {"the simple statistics, two variables",
       [](Rec& r, decltype(na)& f) {
         for (int s : {kRoTE, kRoXE, kRoRE}) f(r, s);
         for (int s : {kRoTE, kRoXE, kRoRE}) {
           // Both variables show the same counts for all three statistics, so one line names the
           // three statistics and lists the two variables, separated by "; ".
           r.shortOfE.push_back({s, 0, 2, 3, true});
           r.shortOfE.push_back({s, 1, 2, 3, true});
         }
       },
       "NA for r(TE), r(XE), r(RE): fewer communities with a value of E than the statistic needs (Snow: values at 2 "
       "communities, the statistic needs 3; Rain: values at 2 communities, the statistic needs 3).\n",
       false},
      {"a label by default",
       [](Rec& r, decltype(na)& f) {
         f(r, kRoXE_T);
         // Variable index 2 has the label "3", and the expected line names it "variable 3".
         r.shortOfE = {{kRoXE_T, 2, 8, 9, true}};
       },
       "NA for r(XE.T): fewer communities with a value of E than the controls need (variable 3: values at 8 "
       "communities, the partial needs 9).\n",
       false},
      {"a variable at one community",
       [](Rec& r, decltype(na)& f) {
         f(r, kRoXE_T);
         // The false flag gives the no-spread wording; the generic note then comes before the
         // line, as the generic flag of this case requires.
         r.shortOfE = {{kRoXE_T, 1, 1, 5, false}};
       },
       "NA for r(XE.T): E has no spread where it has values (Rain: values at 1 community, without spread there).\n",
       true},
      {"another statistic NA for another cause",
       [](Rec& r, decltype(na)& f) {
         f(r, kRoXE_TR);
         r.shortOfE = {{kRoXE_TR, 0, 5, 7, true}};
         // A NaN with no shortOfE entry stands for another cause, so the generic note is expected
         // ahead of the E lines.
         r.ro[kRoRE] = kNaN;
       },
       "NA for r(XE.TR): fewer communities with a value of E than the controls need (Snow: values at 5 communities, "
       "the partial needs 7).\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rec copy = rec_;
    c.spoil(copy, na);
    const std::string text = Statistics(run_, copy);
    const std::string weighting =
        "Probability of an OTU occurring in a community was NOT weighted by its frequency in the community set.\n";
    // When the case expects it, the generic note sits between the weighting line and the E lines;
    // otherwise the E lines follow the weighting line directly.
    EXPECT_NE(text.find(weighting + (c.generic ? kJointNotComputableNote : "") + c.lines), std::string::npos)
        << text;
    EXPECT_EQ(text.find("NA: not computable") != std::string::npos, c.generic) << text;
  }
}

// The notes on the arrangements the groups of OTUs allow (6 OTUs, 3
// traits, 99 iterations, or as many as the arrangements): with one, the
// joint test's P are NA and a note names the cause (not the note on
// statistics without variation); with no more than the iterations and a
// smallest P above 0.05, a note says so. With each OTU its own type every
// arrangement leaves X = W (up to the order of its columns): r(XE) has no P
// (NA, not the 1 it always reaches), with its note; r(XE.T) keeps its P.
TEST_F(StatisticsReport, ArrangementNotes) {
  const float m = kMissing<float>;
  using Rows = std::vector<std::vector<float>>;
  // Each row is an OTU's three traits: all six rows have different missing patterns, so no OTU can
  // move.
  const Rows alone = {{m, 1, 1}, {1, m, 1}, {1, 1, m}, {m, m, 1}, {m, 1, m}, {1, 1, 1}};
  // Rows 2 and 4 share a pattern, which gives 2 arrangements and a smallest P of 1/2 = 0.5, above
  // 0.05.
  const Rows pair = {{m, 1, 1}, {1, m, 1}, {1, 1, m}, {m, m, 1}, {1, 1, m}, {1, 1, 1}};
  // Two patterns of three OTUs give 3! * 3! = 36 arrangements; 36 is at most 99, but the smallest
  // P, 1/36 (about 0.028), is below 0.05, so no note is expected.
  const Rows twoThrees = {{m, 1, 1}, {m, 2, 1}, {m, 3, 1}, {1, m, 1}, {2, m, 2}, {3, m, 3}};
  const std::string oneArrangement =
      "P NA: the groups within which the OTUs are permuted (the same missing traits, the nesting groups) allow one "
      "arrangement only: no OTU can move, so no probability is given.\n";
  struct Case {
    const char* name;
    const Rows* B;
    bool noP;  // the joint test's P NaN
    std::string note;
    bool acrossAlone = false;  // across the patterns, every OTU alone in its nesting group
    bool ownTypes = false;     // U the identity
    bool alike = false;        // every row of U the same (3 types)
    int iterations = 99;
  };
  const Case cases[] = {
      {"every OTU alone", &alone, true, oneArrangement},
      {"one pair free", &pair, false,
       "The groups within which the OTUs are permuted allow 2 distinct arrangements: no P can be smaller than 0.5, "
       "above 0.05.\n"},
      {"one pair free, as many iterations as arrangements", &pair, false,
       "The groups within which the OTUs are permuted allow 2 distinct arrangements: no P can be smaller than 0.5, "
       "above 0.05.\n",
       false, false, false, 2},
      {"two groups of 3", &twoThrees, false, ""},
      {"across the patterns, every OTU alone in its nesting group", &twoThrees, true,
       "P NA: the nesting groups within which the OTUs are permuted (across the patterns of missing traits) allow "
       "one arrangement only: each OTU is alone in its group or identical to the others of its group in every "
       "value permuted, so no OTU can move and no probability is given.\n",
       true},
      {"two groups of 3, each OTU its own type", &twoThrees, false,
       "P NA for r(XE): the permutations of OTUs leave X unchanged up to the order of its columns (each OTU that "
       "moves is its own type, or belongs to the types as those it can take the place of), so no probability is "
       "given.\n",
       false, true},
      {"every OTU alone, each its own type", &alone, true, oneArrangement, false, true},
      {"two groups of 3, every OTU alike in U", &twoThrees, false,
       "P NA for r(XE): the permutations of OTUs leave X unchanged up to the order of its columns (each OTU that "
       "moves is its own type, or belongs to the types as those it can take the place of), so no probability is "
       "given.\n",
       false, false, true},
  };
  // Every row of U is {0.25, 0.5, 0.25}, so all six OTUs belong to the three types in the same
  // way.
  std::vector<std::vector<double>> alike(6, std::vector<double>(3, 0.25));
  std::vector<double*> alikeRows;
  for (auto& row : alike) {
    row[1] = 0.5;
    alikeRows.push_back(row.data());
  }
  // The 6 by 6 identity U makes each OTU its own type.
  std::vector<std::vector<double>> identity(6, std::vector<double>(6, 0.0));
  std::vector<double*> identityRows;
  for (int k = 0; k < 6; ++k) {
    identity[k][k] = 1;
    identityRows.push_back(identity[k].data());
  }
  // One nesting group per OTU, used for the across-patterns case.
  std::vector<int> eachAlone = {0, 1, 2, 3, 4, 5};
  const std::string weighting =
      "Probability of an OTU occurring in a community was NOT weighted by its frequency in the community set.\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copied, since rec.B points into these rows and the case's row set is const.
    Rows B = *c.B;
    std::vector<float*> rows;
    for (auto& row : B) rows.push_back(row.data());
    PermTest_FunctionalPhyl_Correl_Input rec = rec_;
    rec.nOTU = 6;
    rec.nTraits = 3;
    rec.nIter = c.iterations;
    rec.B = rows.data();
    if (c.acrossAlone) {
      rec.permuteAcrossPatterns = true;
      rec.restrictPermutation = 1;
      rec.nesting = eachAlone.data();
    }
    if (c.ownTypes) {
      rec.U = identityRows.data();
      rec.nTypes = 6;
    }
    if (c.alike) {
      rec.U = alikeRows.data();
      rec.nTypes = 3;
    }
    // Stands for the joint test having given no P at all.
    if (c.noP)
      for (double& p : rec.prob) p = kNaN;
    const std::string text = Statistics(run_, rec);
    // X stays unchanged only when the types make permutation pointless and the joint test still
    // gave P values.
    const bool xUnchanged = (c.ownTypes || c.alike) && !c.noP;
    EXPECT_EQ(text.find("r(XE)=\t0.1\tP=\tNA\n") != std::string::npos, c.noP || xUnchanged) << text;
    EXPECT_EQ(text.find("P NA for r(XE)") != std::string::npos, xUnchanged);
    if (!c.noP) {
      EXPECT_NE(text.find("r(XE.T)=\t0.3\tP=\t0.03\n"), std::string::npos) << text;
    }
    EXPECT_NE(text.find(weighting + c.note), std::string::npos) << text;
    // The across-patterns case has its own one-arrangement wording, so the general one is expected
    // only in the other no-P case.
    EXPECT_EQ(text.find(oneArrangement) != std::string::npos, c.noP && !c.acrossAlone);
    EXPECT_EQ(text.find("no P can be smaller") != std::string::npos, !c.note.empty() && !c.noP && !xUnchanged);
    EXPECT_EQ(text.find(kJointNotComputableNote), std::string::npos);
    // A statistic without variation still has its note.
    rec.ro[kRoRE] = kNaN;
    EXPECT_NE(Statistics(run_, rec).find(kJointNotComputableNote), std::string::npos);
  }
}

// The Rp heading names the dissimilarity the entropy used.
struct HeadingCase {
  const char* name;
  int type;
  bool sqrtPhyl;
  const char* heading;
};

TEST_F(StatisticsReport, RpHeadingByMatrixTypeAndSquareRootOption) {
  WithPhylogeny();
  // Going by the cases, type 1 names similarities and 3 distances; the square-root option changes
  // the heading only for similarities.
  const HeadingCase cases[] = {
      {"similarities, 1-S", 1, false,
       "\nRao quadratic entropy (Rp) within each community, considering phylogenetic dissimilarities obtained by "
       "transformation of input similarities [D= 1-S] between OTUs:\n"},
      {"similarities, sqrt(1-S)", 1, true,
       "\nRao quadratic entropy (Rp) within each community, considering phylogenetic dissimilarities obtained by "
       "transformation of input similarities [D= sqrt(1-S)] between OTUs:\n"},
      {"distances", 3, false,
       "\nRao quadratic entropy (Rp) within each community, considering phylogenetic dissimilarities between "
       "OTUs:\n"},
      {"distances, square-rooted", 3, true,
       "\nRao quadratic entropy (Rp) within each community, considering phylogenetic dissimilarities between "
       "OTUs:\n"},
  };
  for (const HeadingCase& c : cases) {
    SCOPED_TRACE(c.name);
    d_.phylogeny.type = static_cast<PhylogenyMatrixType>(c.type);
    s_.sqrtRaoPhylogeny = c.sqrtPhyl;
    const std::string text = Diversity(run_);
    // Rp and PR come from WithPhylogeny and print with a trailing tab after each value.
    EXPECT_NE(text.find(std::string("\n\nPHYLOGENETIC DIVERSITY") + c.heading + "0.3\t0.2\t\n"
                        "\nPhylogenetic redundancy in each community (PR = D-Rp):\n0.2\t0.05\t\n"),
              std::string::npos)
        << text;
  }
}

TEST_F(StatisticsReport, FunctionalDiversityAlwaysPhylogeneticOnlyWithThePhylogeny) {
  s_.sqrtRaoTraits = false;
  // Without the phylogeny, the whole output is the three functional blocks; sqrtRaoTraits false
  // gives the plain 1-GowerIndex form.
  EXPECT_EQ(Diversity(run_),
            "\n\nFUNCTIONAL DIVERSITY"
            "\nGini-Simpson index (D) within each community (equivalent to Rao quadratic entropy with null, crisp, "
            "similarities):\n0.5\t0.25\t\n"
            "\nRao quadratic entropy within each community, considering trait dissimilarities [D=1-GowerIndex] "
            "between OTUs (Rf):\n0.125\t0.1\t\n"
            "\nFunctional redundancy in each community (FR = D-Rf):\n0.375\t0.15\t\n");
  s_.sqrtRaoTraits = true;
  EXPECT_NE(Diversity(run_).find("[D=sqrt(1-GowerIndex)] between OTUs (Rf):\n"), std::string::npos);
}

}  // namespace

namespace {

// What the record receives from the run and the options.
struct RecordCase {
  // Each case runs FillJointTestRecord under one set of options, and the checks below compare the
  // record it fills with the run, the data and those options.
  const char* name;
  int fuzzyOption;
  int matrixType;
  // A character, 'y' or 'n', turned into the boolean saveRandomData.
  int save;
  bool withPhylogeny;
  int restrict;
  MissingValuePermutation missing;
};

TEST_F(StatisticsReport, RecordFilledFromTheRunAndTheOptions) {
  // Separate allocations give U, C, S and Q distinct addresses, so the pointer comparisons below
  // show which one the record took.
  run_.U = OwnedMatrix<double>(3, 2);
  run_.C = OwnedMatrix<double>(3, 2);
  run_.S = OwnedMatrix<float>(3, 3);
  run_.selected = OwnedVector<int>(1);
  run_.nPhylogenyAxes = 2;
  run_.phylogenyScores = OwnedMatrix<float>(3, 2);
  // Owned by the test, so rec.Sf can be compared against this storage through the view in
  // d_.phylogeny.F.
  OwnedMatrix<double> phylogenyRese(3, 3);
  std::vector<int> nesting(3, 0);
  d_.phylogeny.F = MatrixView<double>{phylogenyRese.get(), 3, 3};
  d_.phylogeny.nTaxa = 2;
  d_.nesting = std::span<int>(nesting);
  const RecordCase cases[] = {
      {"fuzzy, distances, saved, phylogeny, restricted", 3, 3, 'y', true, 1, MissingValuePermutation::kAcrossPatterns},
      {"crisp, similarities, not saved, no phylogeny", 0, 1, 'n', false, 0, MissingValuePermutation::kWithinPatterns},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    s_.fuzzy = static_cast<FuzzyMode>(c.fuzzyOption);
    d_.phylogeny.type = static_cast<PhylogenyMatrixType>(c.matrixType);
    s_.saveRandomData = c.save == 'y';
    s_.restriction = static_cast<PermutationRestriction>(c.restrict);
    s_.missingPermutation = c.missing;
    // The first case calls WithPhylogeny on the shared run_, so the second must clear both the
    // flag and Q.
    if (c.withPhylogeny) {
      WithPhylogeny();
    } else {
      s_.includePhylogeny = false;
      run_.Q.reset();
    }
    PermTest_FunctionalPhyl_Correl_Input rec;
    // Only its address is checked; it must reach rec.rndDataFile unchanged.
    std::FILE* marker = std::tmpfile();
    ASSERT_NE(marker, nullptr);
    FillJointTestRecord(run_, marker, rec);
    // Fuzzy option 3 takes U, and any other option takes C.
    EXPECT_EQ(rec.U, c.fuzzyOption == 3 ? run_.U.get() : run_.C.get());
    EXPECT_EQ(rec.SfIsDissimilarity, c.matrixType != 1);
    EXPECT_EQ(rec.saveIntermediate, c.save == 'y');
    EXPECT_EQ(rec.phylogeny, c.withPhylogeny);
    // Sf, Q and nPhylVar are set only when the phylogeny is included; otherwise they stay null or
    // zero.
    EXPECT_EQ(rec.Sf, c.withPhylogeny ? phylogenyRese.get() : nullptr);
    EXPECT_EQ(rec.Q, c.withPhylogeny ? run_.Q.get() : nullptr);
    EXPECT_EQ(rec.nPhylVar, c.withPhylogeny ? 2 : 0);
    EXPECT_EQ(rec.restrictPermutation, c.restrict);
    EXPECT_EQ(rec.permuteAcrossPatterns, c.missing == MissingValuePermutation::kAcrossPatterns);
    EXPECT_EQ(rec.nesting, nesting.data());
    EXPECT_EQ(rec.Sb, run_.S.get());
    EXPECT_EQ(rec.nIter, 99);
    // nTypes comes from run_.g, and nIter from the 99 iterations in the settings.
    EXPECT_EQ(rec.nTypes, 2);
    EXPECT_FALSE(rec.keepOutputs);
    EXPECT_EQ(rec.X, nullptr);
    EXPECT_EQ(rec.R, nullptr);
    EXPECT_EQ(rec.rndDataFile, marker);
    std::fclose(marker);
  }
}

}  // namespace

}  // namespace functional_statistics_report_test
