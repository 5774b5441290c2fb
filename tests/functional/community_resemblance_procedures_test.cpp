// The community resemblance procedures, the hierarchy-tables file and its
// writer. Reference values: tests/reference/functional_resemblance_procedures.R
// (and .out); the Hie.txt fixture holds level 1 with 3 types and level 2 with
// 2 types over 3 communities, traits with 2 and 3 states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/recovery.hpp"
#include "common/row_pointers.hpp"
#include "common/temp_folder.hpp"
#include "common/failed_writes.hpp"
#include "functional/community_resemblance_procedures.hpp"
#include "functional/hierarchy_tables.hpp"
#include "base/safe_writer.hpp"

namespace functional_community_resemblance_procedures_test {

namespace {

// The hierarchy tables every fixture test starts from. Each block opens with its row and column
// counts, then one tab-ended line per row: 3 types by 3 communities for level 1, then 2 types by 3
// communities for level 2. Read down the columns, community c1 is (1, 0, 4) at level 1 and (1, 4)
// at level 2, and the distances checked below come from these columns.
const char kHie[] = "3\t3\n1\t0\t2\t\n0\t3\t1\t\n4\t1\t0\t\n2\t3\n1\t3\t2\t\n4\t1\t0\t\n";

// Puts each value on a line of its own, every line ended, which is the form the result files take
// with one number per line.
std::string Lines(std::initializer_list<const char*> values) {
  std::string s;
  for (const char* v : values) s += std::string(v) + "\n";
  return s;
}

// The time stamp of a report section masked: the line after the banner's
// second rule.
std::string Masked(std::string text) {
  const std::string rule = "----------------------------------------------------------------------\n";
  std::size_t at = text.find(rule);
  // Text with fewer than two rules comes back unchanged, so a missing banner shows up as a
  // mismatch and not as an exception.
  if (at == std::string::npos) return text;
  at = text.find(rule, at + rule.size());
  if (at == std::string::npos) return text;
  // A time line with no newline after it is left as it is, so the real time would then reach the
  // comparison.
  const std::size_t begin = at + rule.size(), end = text.find('\n', begin);
  if (end != std::string::npos) text.replace(begin, end - begin, "<time>");
  return text;
}

// Runs f and returns the code carried by a RecoveryError, or 0 when f returns normally; any other
// exception passes through to the test.
int RecoveryCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const RecoveryError& e) {
    return e.code();
  }
  return 0;
}

// A small session of 3 OTUs, 2 traits, 3 communities and 2 variables. Its public members let a
// test change types, states, order, codes or E before it asks for a view. The views it hands out
// point into this object, so it must outlive them.
class Session {
 public:
  Session() {
    // Rows of E are communities by variables; each code is made of two-character pieces, one per
    // level.
    E_ = {{1, 0}, {2, 1}, {4, 1}};
    codeText_ = {"0102", "0304", "0506"};
  }
  // Types per level, matching the row counts of the two blocks in kHie.
  std::vector<int> typeCounts{3, 2};
  std::vector<int> order{1, 2};
  std::vector<int> states{2, 3}, types{1, 1}, envTypes{3, 3};
  std::vector<float> ranges{0, 0}, weights{1, 1};
  std::vector<std::vector<float>> E_;
  std::vector<std::string> codeText_;

  // Each call rebuilds the row pointers over E_ and the labels, and the view keeps only pointers
  // into them. A view therefore stays usable only while this session lives and no later call
  // refills those vectors. W is left as the view's default; the pairwise fuzzy test sets it
  // itself.
  CommunityDataView View(int nComm = 3) {
    rowsE_ = test_common::RowPointers(E_);
    labels_ = test_common::RowPointers(labelText_);
    CommunityDataView d;
    d.nOTU = 3;
    d.nTraits = 2;
    d.nComm = nComm;
    d.nEnv = 2;
    d.E = rowsE_.data();
    d.communityLabels = labels_.data();
    d.traitTypes = types.data();
    d.traitStates = states.data();
    d.traitRanges = ranges.data();
    d.traitWeights = weights.data();
    d.envTypes = std::span<int>(envTypes);
    return d;
  }
  // Without codes the view carries a null code array. With codes it carries pointers into
  // codeText_, whose strings the procedure may rewrite, as the test of priority order reads back.
  HierarchyCodesView Codes(bool withCodes = false) {
    codes_ = test_common::RowPointers(codeText_);
    return HierarchyCodesView{withCodes ? codes_.data() : nullptr, order.data(), typeCounts};
  }
  // The file names are the ones the tests read back: SPrinda.txt is the report, SHie.txt holds the
  // tables read, and SNRe.txt and SPRe.txt hold the results.
  static ReseProcedureSettings Settings(int option) {
    ReseProcedureSettings s;
    s.option = static_cast<CommunityResemblanceOption>(option);
    s.files = ReseProcedureFiles{"", "SPrinda.txt", "SHie.txt", "SNRe.txt", "SPRe.txt"};
    return s;
  }

 private:
  std::vector<std::string> labelText_{"c1", "c2", "c3"};
  std::vector<float*> rowsE_;
  std::vector<char*> labels_, codes_;
};

class ResemblanceProcedures : public ::testing::Test {
 protected:
  // Each test starts in a fresh temporary folder holding the two-level tables of kHie; tests that
  // need other tables write over SHie.txt.
  void SetUp() override { folder_.Write("SHie.txt", kHie); }
  test_common::TempFolder folder_;
  Session session_;
};

// Level 1 squared distances: c1 (1,0,4) to c2 (0,3,1) gives 1+9+9 = 19, c1 to c3 gives 18, c2 to
// c3 gives 9. At level 2, c1 (1,4) to c2 (3,1) gives 13, and 13 / 3 = 4.33333. The partial of
// level 1 is then 19 - 4.33333 = 14.6667.
TEST_F(ResemblanceProcedures, LevelsPartialsAndGlobalOfTheSquaredEuclideanDistance) {
  ReseProcedureSettings s = Session::Settings(6);
  s.printRese = true;
  const ReseProcedureResult r = Resemblance(s, session_.View(), session_.Codes());
  EXPECT_EQ(r.typeCounts, (std::vector<int>{3, 2}));
  // Level L: dist(table_L)^2 / d1[L], d1 = (1, 3).
  EXPECT_EQ(folder_.Read("SNRe.txt"),
            Lines({"0", "19", "18", "0", "9", "0", "0", "4.33333", "5.66667", "0", "0.666667", "0"}));
  // The partial of level 1 (R1 - R2), the last level, then the global = level 1.
  EXPECT_EQ(folder_.Read("SPRe.txt"), Lines({"0", "14.6667", "12.3333", "0", "8.33333", "0", "0", "4.33333",
                                              "5.66667", "0", "0.666667", "0", "0", "19", "18", "0", "9", "0"}));
  // Only the head of the report is compared byte for byte; the level 2 banner is looked for
  // anywhere after it.
  const std::string report = Masked(folder_.Read("SPrinda.txt"));
  const std::string head =
      "\n----------------------------------------------------------------------\nRESEMBLANCE OF COMMUNITIES\n"
      "----------------------------------------------------------------------\n<time>\n"
      "Resemblance function: 6 (Euclidean distance)\nFuzzy transformation: none (crisp)\n"
      "\nLevel 1: Nominal resemblances (Option 6):\n";
  EXPECT_EQ(report.substr(0, head.size()), head) << report;
  EXPECT_NE(report.find("\nLevel 2: Nominal resemblances (Option 6):\n"), std::string::npos);
}

// The whole report section of a run on tables already adjusted by fuzzy
// sets: the degree of fuzziness follows the transformation; each level's
// matrix is aligned in the width of its widest value; the free format holds
// one level per line.
TEST_F(ResemblanceProcedures, FuzzyReportSectionWholeByteForByte) {
  ReseProcedureSettings s = Session::Settings(6);
  s.fuzzy = FuzzyMode::kGlobal;
  s.fuzziness = 0.5f;
  s.printRese = true;
  s.printFree = true;
  Resemblance(s, session_.View(), session_.Codes());
  // Each level pads its cells to its widest value: 2 characters for level 1 and 8 for level 2
  // ("0.666667"). Cells below the diagonal are blanks of the same width.
  EXPECT_EQ(Masked(folder_.Read("SPrinda.txt")),
            "\n----------------------------------------------------------------------\nRESEMBLANCE OF COMMUNITIES\n"
            "----------------------------------------------------------------------\n<time>\n"
            "Resemblance function: 6 (Euclidean distance)\nFuzzy transformation: fuzzy global\n"
            "Degree of fuzziness: 0.5\n"
            "\nLevel 1: Nominal resemblances (Option 6):\n"
            " 0\t19\t18\t\n  \t 0\t 9\t\n  \t  \t 0\t\n"
            "\nLevel 2: Nominal resemblances (Option 6):\n"
            "       0\t 4.33333\t 5.66667\t\n        \t       0\t0.666667\t\n        \t        \t       0\t\n"
            "Nominal resemblances (Option 6), levels 1 to 2 in rows (upper half, free format, no diagonal):\n"
            "19\t18\t9\t\n4.33333\t5.66667\t0.666667\t\n");
  // No partial resemblances for fuzzy tables.
  EXPECT_EQ(folder_.Files(), (std::vector<std::string>{"SHie.txt", "SNRe.txt", "SPrinda.txt"}));
}

TEST_F(ResemblanceProcedures, CorrelationAndChordGlobalEqualLevelOne) {
  // For options 5 and 10, SNRe.txt holds 12 lines, two 3 by 3 upper halves with their diagonals.
  // SPRe.txt holds 18: the partial, the last level, then the global. The global must equal level
  // 1.
  for (int option : {5, 10}) {
    Resemblance(Session::Settings(option), session_.View(), session_.Codes());
    const std::string nre = folder_.Read("SNRe.txt"), pre = folder_.Read("SPRe.txt");
    auto lines = [](const std::string& t) {
      std::vector<std::string> v;
      std::size_t b = 0;
      // Splits on newlines; anything after the last newline is dropped, which loses nothing
      // because the result files end every line.
      for (std::size_t e; (e = t.find('\n', b)) != std::string::npos; b = e + 1) v.push_back(t.substr(b, e - b));
      return v;
    };
    const auto n = lines(nre), p = lines(pre);
    ASSERT_EQ(n.size(), 12u) << option;
    ASSERT_EQ(p.size(), 18u) << option;
    EXPECT_EQ(std::vector<std::string>(p.begin() + 12, p.end()), std::vector<std::string>(n.begin(), n.begin() + 6))
        << option;
    if (option == 10) {
      // The first value is c1 against itself, which must be 0 under option 10 too.
      EXPECT_EQ(n[0], "0");
    }
  }
}

TEST_F(ResemblanceProcedures, NotHierarchicalReadsOneBlockAndPolytheticReportsLevelOne) {
  ReseProcedureSettings s = Session::Settings(6);
  s.hierarchical = false;
  // With hierarchical off, only the first block is read: SNRe.txt then holds level 1 alone, and no
  // SPRe.txt appears.
  folder_.Write("SHie.txt", "3\t3\n1\t0\t2\t\n0\t3\t1\t\n4\t1\t0\t\n");  // no second block
  Resemblance(s, session_.View(), session_.Codes());
  EXPECT_EQ(folder_.Read("SNRe.txt"), Lines({"0", "19", "18", "0", "9", "0"}));
  EXPECT_EQ(folder_.Files(), (std::vector<std::string>{"SHie.txt", "SNRe.txt", "SPrinda.txt"}));

  folder_.Write("SHie.txt", kHie);
  s = Session::Settings(6);
  s.pooling = OtuPooling::kPolythetic;
  s.printRese = true;
  Resemblance(s, session_.View(), session_.Codes());
  const std::string report = folder_.Read("SPrinda.txt");
  EXPECT_EQ(report.find("Level 2:"), std::string::npos);
  // Polythetic divisors: d1 = 1 at both levels; the file holds both levels.
  EXPECT_EQ(folder_.Read("SNRe.txt"), Lines({"0", "19", "18", "0", "9", "0", "0", "13", "17", "0", "2", "0"}));
}

TEST_F(ResemblanceProcedures, TypesOfALevelComparedOverTheCommunities) {
  ReseProcedureSettings s = Session::Settings(4);
  s.files.result = "SCRe.txt";
  ResemblanceCst(s, session_.View(), session_.Codes());
  // tcrossprod(Y - rowMeans(Y)), types as rows.
  EXPECT_EQ(folder_.Read("SCRe.txt"), Lines({"2", "-2", "-1", "4.66667", "-3.66667", "8.66667"}));

  // Empties the report so the masked comparison below sees only the second run's section.
  folder_.Write("SPrinda.txt", "");
  s = Session::Settings(6);
  s.files.result = "SCRe.txt";
  s.fuzzy = FuzzyMode::kPairwise;
  s.fuzziness = 0.25f;
  s.printRese = true;
  s.printFree = true;
  ResemblanceCst(s, session_.View(), session_.Codes());
  // dist(Y)^2 saved, dist(Y) reported (aligned, then free format without an
  // end of line).
  EXPECT_EQ(folder_.Read("SCRe.txt"), Lines({"0", "11", "14", "0", "21", "0"}));
  EXPECT_EQ(Masked(folder_.Read("SPrinda.txt")),
            "\n----------------------------------------------------------------------\nRESEMBLANCE OF PFTs\n"
            "----------------------------------------------------------------------\n<time>\n"
            "Resemblance function: 6 (Euclidean distance)\nFuzzy transformation: fuzzy pairwise\n"
            "Degree of fuzziness: 0.25\n"
            "Resemblance matrix of PFTs defined at level 1 of the trait hierarchy:\n"
            "      0\t3.31662\t3.74166\t\n       \t      0\t4.58258\t\n       \t       \t      0\t\n"
            "Resemblance matrix of PFTs defined at level 1 of the trait hierarchy (upper half, free format, "
            "no diagonal):\n3.31662\t3.74166\t4.58258\t");
}

TEST_F(ResemblanceProcedures, PlainTableByChordDistanceNotSquared) {
  ReseProcedureSettings s = Session::Settings(10);
  s.printRese = true;
  // The text already in the report must survive, which shows this procedure appends its section.
  folder_.Write("SPrinda.txt", "earlier\n");
  ResemblanceNonHier(s, session_.View());
  EXPECT_EQ(folder_.Read("SNRe.txt"), Lines({"0", "1.17747", "1.25145", "0", "1.07307", "0"}));
  // Appended; the upper triangle printed as a lower half.
  EXPECT_EQ(Masked(folder_.Read("SPrinda.txt")),
            "earlier\n\n----------------------------------------------------------------------\n"
            "RESEMBLANCE OF COMMUNITIES\n----------------------------------------------------------------------\n"
            "<time>\nResemblance function: 10 (chord distance)\nNominal resemblances (Option 10):\n"
            "0\t\n1.17747\t0\t\n1.25145\t1.07307\t0\t\n");
}

// E rows (1,0), (2,1) and (4,1) give sqrt 2 = 1.41421, sqrt 10 = 3.16228 and 2. With -999 in c2's
// second variable, pairs with c2 are compared on the first variable alone: 1 for c1 and 2 for c3.
TEST_F(ResemblanceProcedures, EcosystemResemblanceByKindTransformationAndMissingValues) {
  struct Case {
    const char* name;
    EcosystemKind kind;
    int transformation;
    bool missing;
    std::string expected;
    const char* optionLine;
  };
  const std::vector<Case> cases = {
      {"dist(E)", EcosystemKind::kQuantitativeSameUnits, 0, false, Lines({"0", "1.41421", "3.16228", "0", "2", "0"}),
       "Resemblance option: Euclidean distances\n"},
      {"-999 skipped", EcosystemKind::kQuantitativeSameUnits, 0, true, Lines({"0", "1", "3.16228", "0", "2", "0"}),
       "Resemblance option: Euclidean distances\n"},
      {"different units: no standardisation", EcosystemKind::kQuantitativeDifferentUnits, 0, false,
       Lines({"0", "1.41421", "3.16228", "0", "2", "0"}), "Resemblance option: Euclidean distances\n"},
      {"Gower", EcosystemKind::kQualitative, 0, false, Lines({"0", "0.666667", "1", "0", "0.333333", "0"}),
       "Resemblance option: 1 - Gower index\n"},
      {"centred, normalised variables", EcosystemKind::kQuantitativeSameUnits, 6, false,
       Lines({"0", "1.30931", "1.85164", "0", "0.92582", "0"}), "Resemblance option: Euclidean distances\n"},
  };
  for (const Case& c : cases) {
    // A fresh session per case, so the -999 written for one case does not reach the next.
    Session session;
    if (c.missing) session.E_[1][1] = -999;
    CommunityDataView d = session.View();
    d.envKind = c.kind;
    EnvReseSettings s;
    s.transformation = static_cast<VectorTransformation>(c.transformation);
    // Written afresh, each case's report holds only its own section, so the searches below cannot
    // match an earlier case.
    s.appendReport = false;
    s.sessionName = "S";
    s.formattedData = "SFormda.txt";
    s.files = ReseProcedureFiles{"", "SEnvPrinda.txt", "", "SERe.txt", ""};
    // The 3 by 3 matrix the procedure fills, passed as row pointers.
    std::vector<std::vector<double>> m(3, std::vector<double>(3));
    auto rows = test_common::RowPointers(m);
    EnvRese(s, d, rows.data());
    EXPECT_EQ(folder_.Read("SERe.txt"), c.expected) << c.name;
    const std::string report = Masked(folder_.Read("SEnvPrinda.txt"));
    EXPECT_NE(report.find("<time>\nSession:       S \nFormatted data: SFormda.txt \n"
                          "Number of environmental variables: 2 \n\nVector transformation: "),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(c.optionLine), std::string::npos) << c.name;
  }
}

// The whole report of a run written afresh: the version line, the banner,
// the session lines, both matrices (dist(E), aligned and free format).
TEST_F(ResemblanceProcedures, EcosystemReportWrittenAfreshByteForByte) {
  EnvReseSettings s;
  s.appendReport = false;
  s.printRese = true;
  s.printFree = true;
  s.sessionName = "S";
  s.formattedData = "SFormda.txt";
  s.files = ReseProcedureFiles{"", "SEnvPrinda.txt", "", "SERe.txt", ""};
  // The earlier text must vanish: with appendReport off, the report starts over at the version
  // line.
  folder_.Write("SEnvPrinda.txt", "earlier\n");
  std::vector<std::vector<double>> m(3, std::vector<double>(3));
  auto rows = test_common::RowPointers(m);
  CommunityDataView d = session_.View();
  d.envKind = EcosystemKind::kQuantitativeSameUnits;
  EnvRese(s, d, rows.data());
  EXPECT_EQ(Masked(folder_.Read("SEnvPrinda.txt")),
            "CHARACTER-BASED COMMUNITY ANALYSIS                    VELDRA v.2.11.08\n"
            "----------------------------------------------------------------------\n"
            "EXPLORATION OF ENVIRONMENTAL DATA STRUCTURE\n"
            "----------------------------------------------------------------------\n<time>\n"
            "Session:       S \nFormatted data: SFormda.txt \nNumber of environmental variables: 2 \n\n"
            "Vector transformation: 0 (none)\nResemblance option: Euclidean distances\n"
            "\nResemblance matrix:\n"
            "      0\t1.41421\t3.16228\t\n       \t      0\t      2\t\n       \t       \t      0\t\n"
            "\nResemblance matrix (upper half, free format, no diagonal):\n1.41421\t3.16228\t2\t");
}

// A run that fails leaves every old file whole: a file that cannot be
// written (a folder in its place) ends with code 4, a failed write (a full
// device) with code 3; nothing is left behind.
TEST_F(ResemblanceProcedures, FailedRunsLeaveEveryOldFileWhole) {
  // Three ways to run a procedure on a session, shared by the failure cases below.
  const auto envRese = [](Session& session) {
    EnvReseSettings s;
    s.appendReport = false;  // the report was truncated before its result file failed
    s.files = ReseProcedureFiles{"", "SPrinda.txt", "", "SNRe.txt", ""};
    std::vector<std::vector<double>> m(3, std::vector<double>(3));
    auto rows = test_common::RowPointers(m);
    EnvRese(s, session.View(), rows.data());
  };
  const auto resemblance = [](Session& session) {
    Resemblance(Session::Settings(6), session.View(), session.Codes());
  };
  const auto nonHier = [](Session& session) { ResemblanceNonHier(Session::Settings(6), session.View()); };
  const struct {
    const char* name;
    const char* blocked;  // empty: every write fails
    std::function<void(Session&)> run;
  } cases[] = {
      {"EnvRese", "SNRe.txt", envRese},         {"EnvRese", "", envRese},
      {"Resemblance", "SPRe.txt", resemblance}, {"Resemblance", "SNRe.txt", resemblance},
      {"Resemblance", "", resemblance},         {"ResemblanceNonHier", "SNRe.txt", nonHier},
  };
  const std::vector<std::string> names{"SHie.txt", "SNRe.txt", "SPRe.txt", "SPrinda.txt"};
  for (const auto& c : cases) {
    test_common::TempFolder folder;
    test_common::WriteOldFiles(names);
    folder.Write("SHie.txt", kHie);
    Session session;
    // The named file is blocked, or every write fails when the name is empty, and the code of the
    // resulting failure is returned.
    const int code = test_common::RecoveryCodeOfFailure(c.blocked, [&] { c.run(session); });
    // A blocked file cannot be opened, giving kRecoverFailToOpen; a write that fails throughout
    // gives kRecoverFailToPrint.
    EXPECT_EQ(code, *c.blocked ? kRecoverFailToOpen : kRecoverFailToPrint) << c.name << c.blocked;
    test_common::ExpectOldFilesWhole({"SNRe.txt", "SPRe.txt", "SPrinda.txt"}, c.blocked, c.name);
    // The folder must still hold exactly the four old names, so the failed run leaves no temporary
    // or partial file.
    EXPECT_EQ(folder.Files(), names) << c.name << c.blocked;
  }
}

TEST_F(ResemblanceProcedures, OptionsAProcedureCannotComputeAreRefusedBeforeAnyFile) {
  struct Case {
    const char* name;
    std::function<void(ReseProcedureSettings&)> change;
    int procedure;  // 0 Resemblance, 1 ResemblanceNonHier, 2 ResemblanceCst
  };
  auto option = [](int o) { return [o](ReseProcedureSettings& s) { s.option = static_cast<CommunityResemblanceOption>(o); }; };
  const std::vector<Case> cases = {
      {"NonHier 1", option(1), 1},  {"NonHier 5", option(5), 1},    {"NonHier 7", option(7), 1},
      {"NonHier 9", option(9), 1},  {"Resemblance 0", option(0), 0}, {"Resemblance 11", option(11), 0},
      {"Cst 0 (after H)", option(0), 2},
      {"pooling 0", [](ReseProcedureSettings& s) { s.pooling = OtuPooling::kNone; }, 0},
      {"fuzzy 4", [](ReseProcedureSettings& s) { s.fuzzy = static_cast<FuzzyMode>(4); }, 0},
  };
  for (const Case& c : cases) {
    ReseProcedureSettings s = Session::Settings(6);
    c.change(s);
    // An empty SHie.txt would make a read fail with a recovery code, so a std::invalid_argument
    // shows the options are checked before any reading.
    folder_.Write("SHie.txt", "");  // a read would fail: the check comes first
    const CommunityDataView d = session_.View();
    const HierarchyCodesView codes = session_.Codes();
    // The lambdas capture s, d and codes by reference; all three outlive run, which is called
    // within the same iteration.
    std::function<void()> run = [&] { Resemblance(s, d, codes); };
    if (c.procedure == 1) run = [&] { ResemblanceNonHier(s, d); };
    if (c.procedure == 2) run = [&] { ResemblanceCst(s, d, codes); };
    EXPECT_THROW(run(), std::invalid_argument) << c.name;
    // Only the tables file is present, so the refusal comes before any report or result file is
    // created.
    EXPECT_EQ(folder_.Files(), std::vector<std::string>{"SHie.txt"}) << c.name;
  }
}

TEST_F(ResemblanceProcedures, CountsReadFromTheFileAreCheckedAndNameIt) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"more rows than the session's types", "4\t3\n1 0 2\n0 3 1\n4 1 0\n1 1 1\n2\t3\n1 3 2\n4 1 0\n"},
      {"C other than the session's communities", "3\t2\n1 0\n2 0\n3 1\n2\t2\n1 3\n2 4\n"},
      {"cut short", "3\t3\n1 0 2\n0 3 1\n4 1\n"},
      {"negative count", "-1\t3\n"},
      {"a block too large for the file", "3\t3\n1\n"},
  };
  for (const auto& [name, content] : cases) {
    folder_.Write("SHie.txt", content);
    ::testing::internal::CaptureStderr();
    // Every malformed block ends in kRecoverEndOfFile, and the message on standard error must name
    // SHie.txt.
    const int code = RecoveryCode([&] { Resemblance(Session::Settings(6), session_.View(), session_.Codes()); });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, kRecoverEndOfFile) << name;
    EXPECT_NE(err.find("SHie.txt"), std::string::npos) << name;
  }
  // ResemblanceNonHier sizes its table from the file but needs C = ncsm.
  folder_.Write("SHie.txt", "2\t4\n1 2 3 4\n5 6 7 8\n");
  ::testing::internal::CaptureStderr();
  // A single block of 4 columns against the session's 3 communities must be refused, even though
  // the table takes its size from the file.
  EXPECT_EQ(RecoveryCode([&] { ResemblanceNonHier(Session::Settings(6), session_.View()); }), kRecoverEndOfFile);
  ::testing::internal::GetCapturedStderr();
}

TEST_F(ResemblanceProcedures, EveryCodeStringIsPutInTheOrderOfPriority) {
  // With the order reversed, each code's two pieces swap (0102 becomes 0201), and the states per
  // level follow the same order.
  session_.order = {2, 1};
  session_.typeCounts = {2, 2};  // two types of level 1 for three OTUs
  // Level 1 now has 2 rows, matching the changed typeCounts.
  folder_.Write("SHie.txt", "2\t3\n1 0 2\n0 3 1\n2\t3\n1 3 2\n4 1 0\n");
  HierarchyCodesView codes = session_.Codes(true);
  Resemblance(Session::Settings(6), session_.View(), codes);
  EXPECT_EQ(std::string(codes.codes[0]), "0201");
  EXPECT_EQ(std::string(codes.codes[1]), "0403");
  EXPECT_EQ(std::string(codes.codes[2]), "0605");
  EXPECT_EQ(session_.states, (std::vector<int>{3, 2}));
}

// Three OTUs: 0102 and 0103 share trait 1 (type similarity 0.5), 0201
// differs. Communities c2 and c3 hold no OTU 0102, so their pair is adjusted
// over the two other types only. Values:
// tests/reference/functional_resemblance_pairwise_fuzzy.py.
TEST_F(ResemblanceProcedures, PairwiseFuzzyBranchRebuildsTheTablesFromTheCodes) {
  // OTUs 0102 and 0103 share their first piece; the traits are given type 2 for this run.
  session_.codeText_ = {"0102", "0103", "0201"};
  session_.types = {2, 2};
  // Each row of w is one OTU across the three communities: 0102 occurs in c1 alone.
  std::vector<std::vector<float>> w = {{1, 0, 0}, {0, 3, 1}, {4, 1, 2}};
  auto rows = test_common::RowPointers(w);
  CommunityDataView d = session_.View();
  d.W = rows.data();
  ReseProcedureSettings s = Session::Settings(6);
  s.fuzzy = FuzzyMode::kPairwise;
  const ReseProcedureResult r = Resemblance(s, d, session_.Codes(true));
  EXPECT_EQ(r.typeCounts, (std::vector<int>{3, 2}));
  // Levels 1 and 2, upper half with the diagonal; level 2 divided by d1 = 3.
  const std::vector<double> want = {0, 11.4793388, 4.08736718, 0, 5, 0, 0, 4.33333333, 1.33333333, 0, 1.66666667, 0};
  std::istringstream nre(folder_.Read("SNRe.txt"));
  std::vector<double> got;
  for (double v; nre >> v;) got.push_back(v);
  ASSERT_EQ(got.size(), want.size());
  // The tolerance is relative once a value exceeds 1, matching the six significant digits written
  // to the file.
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-5 * std::max(1.0, want[k])) << k;
}

TEST(HierarchyTablesFile, BlocksWrittenWithBlanksReadAsWithTabs) {
  test_common::TempFolder folder;
  folder.Write("a.txt", "2\t3\n1\t2\t3\t\n4\t5\t6\t\n");
  folder.Write("b.txt", "2\t3\n1 2 3 \n4 5 6 \n");
  for (const char* name : {"a.txt", "b.txt"}) {
    // table(0)[2][0] is the third value of the first line, so the table read is indexed by column
    // first; tabs and blanks must read alike.
    const HierarchyTables t = ReadHierarchyTables({"", name, 1, 3, {}, -1});
    ASSERT_EQ(t.rows, std::vector<int>{2});
    EXPECT_EQ(t.table(0)[2][0], 3.0f);
    EXPECT_EQ(t.table(0)[0][1], 4.0f);
  }
}

TEST(HierarchyTablesFile, WriterKeepsTheOldFileWhenAWriteFails) {
  test_common::TempFolder folder;
  std::vector<std::vector<float>> w = {{1, 0.5f}, {2, 3}};
  auto rows = test_common::RowPointers(w);
  WriteHierarchyTablesFile("", "Hie.txt", 2, 2, rows.data(), TableLayout::kRowsByCommunities);
  EXPECT_EQ(folder.Read("Hie.txt"), "2\t2\n1\t0.5\t\n2\t3\t\n");
  WriteHierarchyTablesFile("", "T.txt", 2, 2, rows.data(), TableLayout::kCommunitiesByRows);
  EXPECT_EQ(folder.Read("T.txt"), "2\t2\n1\t2\t\n0.5\t3\t\n");

  // Every stream the writer opens is swapped for /dev/full, where writes fail, and the redirect is
  // cleared before the checks so later writes reach their own files.
  SetSafeWriterRedirect([](std::FILE*) { return std::fopen("/dev/full", "w"); });
  const int code =
      RecoveryCode([&] { WriteHierarchyTablesFile("", "Hie.txt", 2, 2, rows.data(), TableLayout::kRowsByCommunities); });
  SetSafeWriterRedirect(nullptr);
  EXPECT_EQ(code, kRecoverFailToPrint);
  // The failed write leaves the old Hie.txt whole, and no extra file joins Hie.txt and T.txt.
  EXPECT_EQ(folder.Read("Hie.txt"), "2\t2\n1\t0.5\t\n2\t3\t\n");
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"Hie.txt", "T.txt"}));
}

}  // namespace

}  // namespace functional_community_resemblance_procedures_test
