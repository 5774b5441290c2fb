// The older raw-data importers on scripted answers: the written formatted-data
// file against a golden file worked out by hand from the file layouts (the
// time line masked), the file loaded back, and the bad inputs that must stop
// the import before anything is written.
#include "ui/older_importers.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/scripted_dialog.hpp"
#include "common/temp_folder.hpp"
#include "session/formatted_data.hpp"
#include "session/globals.hpp"

namespace ui_older_importers_test {

namespace {

using test_common::Has;

std::string Golden(const std::string& name) {
  return test_common::ReadWholeFile(std::filesystem::path(VELDRA_SOURCE_DIR) / "tests/fixtures/older_importers" /
                                    name);
}

// The file with its last line (the time of writing) replaced by "<time>".
std::string MaskTime(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  const std::size_t at = text.rfind('\n');
  return text.substr(0, at == std::string::npos ? 0 : at + 1) + "<time>\n";
}

class OlderImporters : public testing::Test {
 protected:
  void SetUp() override {
    InitGlobals();
    whichFormda = "sFormda.txt";
  }
  void TearDown() override { InitGlobals(); }

  template <class Importer>
  test_common::DialogRun Run(const std::string& answers, Importer importer) {
    return test_common::Script(answers, importer);
  }
  bool Written() const { return std::filesystem::exists(folder_.dir() / "sFormda.txt"); }
  std::string WrittenMasked() const { return MaskTime(folder_.Read("sFormda.txt")); }

  test_common::TempFolder folder_;
};

// ---- golden files ----------------------------------------------------------------

// Format 2, OTUs as rows, communities as columns, quantities: the OTU absent
// everywhere is dropped by the data check.
TEST_F(OlderImporters, NumericTableDropsAbsentOTU) {
  folder_.Write("d.txt", "1.5 2\n3 1\n1.5 2\n4 0\n0 0\n2 5\n");
  const auto r = Run("d.txt\n2\n2\n2\n2\n2\n1\nk\n3 2\ny\n2\n1\n3\nn\nn\nn\n", IFFormat_OLD_08Mar2009);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(WrittenMasked(), Golden("numeric_table.txt"));
  EXPECT_TRUE(Has(r.prompts, "   3  A matrix of OTUs quantity records (no trait matrix) \n\t   (OTU = Operational "
                             "taxonomical unit)\n"));
  EXPECT_TRUE(Has(r.prompts, "Pool identical OTUs for the traits? y/n "));
  const auto load = test_common::RunExpectingRecovery([] { OpenFormda(1); });
  ASSERT_EQ(load.code, 0) << load.err;
  EXPECT_EQ(tcst, 2);
  EXPECT_EQ(cadat[1][1], 5.0f);
}

// Format 1, record by record, cover codes, names at the end of the data file,
// species as a trait, pooling: records of later communities join the first
// OTU of an earlier one with the same state and name.
TEST_F(OlderImporters, CodedBlocksPooledWithNamesAtTheEnd) {
  folder_.Write("d.txt", "5 1\n7 2\n5 3\n5 4\n7 +\nA\nB\nA\nC\nB\n");
  const auto r = Run("d.txt\n1\n2\n1\n0.5 1 10 20 30 40 50\ny\n1\n1\nk\n3\ny\n3\n1\nk\n2 1 2\ny\ny\n1\n1\ny\nn\ny\n",
                     IFFormat_OLD);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(WrittenMasked(), Golden("coded_blocks.txt"));
  EXPECT_TRUE(Has(r.prompts, "Number of populations in each community:\n"));
  EXPECT_TRUE(Has(r.prompts, "Species names are : \n   1  at the end of file d.txt\n"));
  const auto load = test_common::RunExpectingRecovery([] { OpenFormda_OLD(1); });
  ASSERT_EQ(load.code, 0) << load.err;
  EXPECT_EQ(tcst, 3);
  EXPECT_EQ(std::string(csm[2], 4), "0502");
}

// Without pooling the coded file still holds states, ranges and counts; no
// OTU is dropped.
TEST_F(OlderImporters, CodedTableNotPooledKeepsCounts) {
  folder_.Write("d.txt", "3 12 7\n1 1 2\n1 0 0\n2 0 5\n");
  const auto r = Run("d.txt\n2\n1\n1\n2\n2\n1\nk\n3 2\ny\n2\n1\n3\nn\nn\nn\n", IFFormat_OLD);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(WrittenMasked(), Golden("coded_table.txt"));
}

// B then W in one file, species from their own file, a distance matrix.
TEST_F(OlderImporters, Jul2011DistancesBecomeSimilarities) {
  folder_.Write("d.txt", "1 2 3\n1 0 2\n0 3 1\n");
  folder_.Write("s.txt", "Aa x\nBb y\nCc z\n");
  folder_.Write("f.txt", "0 2 4\n2 0 3\n4 3 0\n");
  const auto r = Run("d.txt\n1\n3\n1\n1\nk\n3\ny\n2\n1\n1\ny\n2\ns.txt\n1\nn\ny\n1\n1\nf.txt\n", IFFormat_OLD_04Jul2011);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(WrittenMasked(), Golden("jul2011_distances.txt"));
  EXPECT_TRUE(Has(r.prompts, "quantity records of OTUS in commmunities.\n\n"));
  const auto load = test_common::RunExpectingRecovery([] { OpenFormda(1); });
  ASSERT_EQ(load.code, 0) << load.err;
  EXPECT_EQ(phylogenyRese[1][2], 0.25);
}

// Forms 2 (full similarities) and 3 (lower half) of F are stored as they
// are, the half mirrored; form 1 of the golden test above.
TEST_F(OlderImporters, Jul2011SimilarityForms) {
  folder_.Write("d.txt", "1 2 3\n1 1 2\n");
  folder_.Write("f2.txt", "1 0.5 0.2\n0.5 1 0.4\n0.2 0.4 1\n");
  folder_.Write("f3.txt", "1\n0.5 1\n0.2 0.4 1\n");
  for (const char* form : {"2\nf2.txt\n", "3\nf3.txt\n"}) {
    InitGlobals();
    whichFormda = "sFormda.txt";
    const auto r = Run(std::string("d.txt\n1\n3\n1\n1\nk\n3\ny\n1\n1\n1\nn\nn\ny\n1\n") + form, IFFormat_OLD_04Jul2011);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(folder_.Read("sFormda.txt"), "SMW 1\n1\n1\n1\t0.5\t0.2\t\n0.5\t1\t0.4\t\n0.2\t0.4\t1\t\n0\n"))
        << form;
  }
}

// Counts 2 0 3: five records, the second community empty: the warning on
// stderr and its wait, which takes the rest of a line.
TEST_F(OlderImporters, EmptyCommunityWarningWaits) {
  folder_.Write("d.txt", "1 1\n2 1\n3 1\n4 1\n5 1\n");
  const auto r =
      Run("d.txt\n1\n2\n2\n1\n1\nk\n3\ny\n3\n1\nk\n2 0 3\ny\nn\nn\nn\nany key\nrest\n", IFFormat_OLD_08Mar2009);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.err, "\nWarning!! There are 1 empty communities!!\nInspect file sFormda.txt\n")) << r.err;
  EXPECT_TRUE(Written());
}

// Blocks hold no entry for an empty community: six communities, four of
// them empty, in a file of two records (too small to hold a value of each
// community) are imported with the warning, the same W as the counts say.
TEST_F(OlderImporters, BlocksWithEmptyCommunitiesAreBoundByTheirRecords) {
  folder_.Write("d.txt", "1 1\n2 3\n");
  const auto r = Run("d.txt\n1\n2\n2\n1\n1\nk\n3\ny\n6\n1\nk\n1 0 0 0 0 1\ny\nn\nn\nn\nany key\n",
                     IFFormat_OLD_08Mar2009);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(Has(r.err, "too short")) << r.err;
  EXPECT_TRUE(Has(r.err, "\nWarning!! There are 4 empty communities!!\nInspect file sFormda.txt\n")) << r.err;
  ASSERT_TRUE(Written());
  const auto load = test_common::RunExpectingRecovery([] { OpenFormda(1); });
  ASSERT_EQ(load.code, 0) << load.err;
  EXPECT_EQ(ncsm, 6);
  ASSERT_EQ(tcst, 2);
  const float expected[2][6] = {{1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 3}};
  for (int i = 0; i < 2; ++i)
    for (int c = 0; c < 6; ++c) EXPECT_EQ(cadat[i][c], expected[i][c]) << i << "," << c;
  // The records the counts ask for must still fit the file.
  InitGlobals();
  whichFormda = "sFormda.txt";
  const auto short_ = Run("d.txt\n1\n2\n2\n1\n1\nk\n3\ny\n6\n1\nk\n1 0 9 0 0 1\ny\n", IFFormat_OLD_08Mar2009);
  EXPECT_TRUE(Has(short_.err, "\nFile d.txt is too short for the 22 records expected.\n")) << short_.err;
}

// "sp" is reserved: the labels are asked again.
TEST_F(OlderImporters, TraitLabelSpIsReserved) {
  folder_.Write("d.txt", "1 2\n3 4\n1 0\n0 1\n");
  const auto r = Run("d.txt\n2\n2\n2\n2\n2\n2\nk\nsp h\ny\nk\nw h\ny\nk\n3 3\ny\n2\n1\n2\nn\nn\nn\n",
                     IFFormat_OLD_08Mar2009);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.prompts, "Label 'sp' is reserved!! Enter again!!"));
  EXPECT_TRUE(Has(folder_.Read("sFormda.txt"), "\nw\th\t\n"));
}

// One data set through the 08Mar2009 importer (format 2) and the 04Jul2011
// importer: the same file.
TEST_F(OlderImporters, SameDataSameFileAcrossImporters) {
  folder_.Write("d.txt", "1 2 3\n0.5 0.25 4\n1 0 2\n0 3 1\n");
  ASSERT_EQ(Run("d.txt\n2\n1\n1\n2\n2\n1\nk\n3 4\ny\n2\n1\n3\nn\nn\nn\n", IFFormat_OLD_08Mar2009).code, 0);
  const std::string first = WrittenMasked();
  InitGlobals();
  whichFormda = "sFormda.txt";
  const auto r = Run("d.txt\n1\n3\n2\n1\nk\n3 4\ny\n2\n1\n1\nn\nn\nn\n", IFFormat_OLD_04Jul2011);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(WrittenMasked(), first);
}

// ---- the gathering of format 1 and the other layouts, read back ----------------------
// W rows from tests/reference/older_importers.py.

struct BlockCase {
  const char* name;
  const char* data;
  const char* answers;
  std::vector<std::vector<float>> w;
  std::vector<float> firstTrait;  // column 0 of B
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class BlockCases : public OlderImporters, public testing::WithParamInterface<BlockCase> {};

TEST_P(BlockCases, WrittenAndReadBack) {
  const BlockCase& c = GetParam();
  folder_.Write("d.txt", c.data);
  folder_.Write("n.txt", "A\nB\nA\nC\nB\n");
  folder_.Write("e.txt", "4 5\n");
  const auto r = Run(c.answers, IFFormat_OLD_08Mar2009);
  ASSERT_EQ(r.code, 0) << r.err;
  const auto load = test_common::RunExpectingRecovery([] { OpenFormda(1); });
  ASSERT_EQ(load.code, 0) << load.err;
  ASSERT_EQ(tcst, static_cast<int>(c.w.size()));
  for (int i = 0; i < tcst; ++i) {
    EXPECT_EQ(std::vector<float>(cadat[i], cadat[i] + ncsm), c.w[static_cast<std::size_t>(i)]) << "OTU " << i;
    EXPECT_EQ(csm_Float[i][0], c.firstTrait[static_cast<std::size_t>(i)]) << "OTU " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, BlockCases,
    testing::Values(
        // format 1, traits by blocks, names in their own file, pooled
        BlockCase{"TraitsByBlocksPooled", "5 7\n1 2\n5\n3\n5 7\n4 6\n",
                  "d.txt\n1\n1\n2\n1\n1\nk\n3\ny\n3\n1\nk\n2 1 2\ny\ny\n2\nn.txt\n1\nn\nn\ny\n",
                  {{1, 3, 0}, {2, 0, 6}, {0, 0, 4}}, {5, 7, 5}},
        // the same, not pooled: one OTU per record
        BlockCase{"TraitsByBlocksNotPooled", "5 7\n1 2\n5\n3\n5 7\n4 6\n",
                  "d.txt\n1\n1\n2\n1\n1\nk\n3\ny\n3\n1\nk\n2 1 2\ny\ny\n2\nn.txt\n1\nn\nn\nn\n",
                  {{1, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {0, 0, 6}}, {5, 7, 5, 5, 7}},
        // record by record, names at the end: records of one community never pool
        BlockCase{"OneCommunityNeverPooled", "5 1\n5 2\n5 3\nA\nA\nA\n",
                  "d.txt\n1\n2\n2\n1\n1\nk\n3\ny\n2\n1\nk\n2 1\ny\ny\n1\n1\nn\nn\ny\n", {{1, 3}, {2, 0}}, {5, 5}},
        // no traits: names required, pooled by name, the species become the
        // trait (the data check numbers each species by its first OTU, from 0)
        BlockCase{"NoTraitsNamesRequired", "1\n2\n3\nA\nB\nA\n", "d.txt\n1\n3\n2\n2\n1\nk\n2 1\ny\n1\n1\nn\ny\n",
                  {{1, 3}, {2, 0}}, {0, 1}},
        // format 3, communities as rows, E of one variable, species generated
        BlockCase{"QuantitiesOnlyWithE", "1 0 2\n0 3 1\n", "d.txt\n3\n1\n2\n2\n1\n3\nn\ny\n1\n1\ne.txt\n1\nn\n",
                  {{1, 0}, {0, 3}, {2, 1}}, {0, 1, 2}}),
    [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// ---- bad input: nothing is written ---------------------------------------------------

struct BadInput {
  const char* what;
  const char* data;
  const char* answers;
  int code;
  const char* message;
};

void PrintTo(const BadInput& b, std::ostream* os) { *os << b.what; }

class OlderImportersBadInput : public OlderImporters, public testing::WithParamInterface<BadInput> {};

TEST_P(OlderImportersBadInput, StopsBeforeWriting) {
  const BadInput& b = GetParam();
  folder_.Write("d.txt", b.data);
  const auto r = Run(b.answers, IFFormat_OLD_08Mar2009);
  EXPECT_EQ(r.code, b.code) << r.err;
  EXPECT_TRUE(Has(r.err, b.message)) << r.err;
  EXPECT_FALSE(Written());
}

// Format 2, OTUs as rows, communities as columns, 1 trait, 2 communities,
// 2 OTUs, no names.
constexpr char kTable[] = "d.txt\n2\n2\n2\n2\n1\n1\nk\n3\ny\n2\n1\n2\nn\nn\nn\n";

INSTANTIATE_TEST_SUITE_P(
    Table, OlderImportersBadInput,
    testing::Values(BadInput{"NA", "1\n2\n1 NA\n0 1\n", kTable, 2, "\"NA\""},
                    BadInput{"short", "1\n2\n1 0\n", kTable, 2, "d.txt"},
                    BadInput{"surplus", "1\n2\n1 0\n0 1\n7\n", kTable, 2, "\"7\" comes after"},
                    BadInput{"communities beyond the file", "1\n2\n1 0\n0 1\n",
                             "d.txt\n2\n2\n2\n2\n1\n1\nk\n3\ny\n2000000000\n", 2, "2000000000"},
                    // Format 1: refused at its prompt, before the counts per community are
                    // allocated and asked (blocks hold nothing of an empty community).
                    BadInput{"block communities beyond the ceiling", "5 1\n7 2\n",
                             "d.txt\n1\n2\n2\n1\n1\nk\n3\ny\n2000000000\n", 2,
                             "Incorrect input = 2000000000. Reenter.\nAccepted input: 1 to 1048576\n"},
                    BadInput{"cover code 7", "1\n2\n1 7\n0 1\n",
                             "d.txt\n2\n2\n2\n1\n1 1 1 1 1 1 1\ny\n1\n1\nk\n3\ny\n2\n1\n2\nn\nn\nn\n", 5,
                             "Extraneous cover-abundance code:7"}),
    [](const testing::TestParamInfo<BadInput>& info) {
      std::string name = info.param.what;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST_F(OlderImporters, CodedStateOutsideRangeIsRefused) {
  folder_.Write("d.txt", "100\n2\n1 0\n0 1\n");
  const auto r = Run(kTable, IFFormat_OLD);
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(Has(r.err, "the trait state 100 is not a whole number from 0 to 99")) << r.err;
  EXPECT_FALSE(Written());
}

TEST_F(OlderImporters, AllZeroDistancesAreRefused) {
  folder_.Write("d.txt", "1 2\n1 1\n");
  folder_.Write("f.txt", "0 0\n0 0\n");
  const auto r = Run("d.txt\n1\n2\n1\n1\nk\n3\ny\n1\n1\n1\nn\nn\ny\n1\n1\nf.txt\n", IFFormat_OLD_04Jul2011);
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(Has(r.err, "every phylogenetic distance on or above the diagonal is 0")) << r.err;
  EXPECT_FALSE(Written());
}

// nClados 0 is refused at the prompt; n after a file that did not open
// leaves the session without phylogeny; an absent OTU's row of the nominal
// variables goes with it.
TEST_F(OlderImporters, Jul2011NominalPhylogeny) {
  folder_.Write("d.txt", "1 2 3\n1 0 2\n");
  folder_.Write("f.txt", "1 0\n0 1\n1 1\n");
  const auto r = Run("d.txt\n1\n3\n1\n1\nk\n3\ny\n1\n1\n1\nn\nn\ny\n2\nf.txt\n0\n2\n1\n", IFFormat_OLD_04Jul2011);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string written = folder_.Read("sFormda.txt");
  EXPECT_TRUE(Has(written, "SMW 1\n1\n2\n2\n1\t1\t\n1\t0\t\n1\t1\t\n0\n")) << written;

  InitGlobals();
  whichFormda = "sFormda.txt";
  std::filesystem::remove(folder_.dir() / "sFormda.txt");
  const auto none = Run("d.txt\n1\n3\n1\n1\nk\n3\ny\n1\n1\n1\nn\nn\ny\n1\n1\nmissing.txt\nn\n", IFFormat_OLD_04Jul2011);
  ASSERT_EQ(none.code, 0) << none.err;
  EXPECT_TRUE(Has(folder_.Read("sFormda.txt"), "SMW 1\n0\n0\n"));
}

// A species line of 90 characters keeps its first 70.
TEST_F(OlderImporters, LongSpeciesNameIsCut) {
  const std::string longName(90, 'x');
  folder_.Write("d.txt", "1\n2\n1\n1\n" + longName + "\nshort\n");
  const auto r = Run("d.txt\n2\n2\n2\n2\n1\n1\nk\n3\ny\n1\n1\n2\ny\n1\n1\nn\nn\nn\n", IFFormat_OLD_08Mar2009);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(folder_.Read("sFormda.txt"), "\n" + std::string(70, 'x') + "\nshort\n"));
}

// More species than two-character codes stop the coded import.
TEST_F(OlderImporters, CodedSpeciesPastTheLastCode) {
  std::string data;
  for (int i = 0; i < 3845; ++i) data += "1\n";
  folder_.Write("d.txt", data);
  const auto r = Run("d.txt\n3\n2\n2\n1\n1\n3845\nn\nn\nn\n", IFFormat_OLD);
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(Has(r.err, "3844")) << r.err;
  EXPECT_FALSE(Written());
}

}  // namespace

namespace {

// ---- the sectioned importer ------------------------------------------------------

class SectionedImporter : public OlderImporters {
 protected:
  void WriteAll() {
    folder_.Write("b.txt", "1 0.5\n2 1.25\n3 10\nh w\n");
    folder_.Write("f.txt", "1\n0.5 1\n0.2 0.4 1\n");
    folder_.Write("w.txt", "1 0\n0 2\n3 1\n");
    folder_.Write("s.txt", "Aa x\nBb y\nAa x\n");
    folder_.Write("e.txt", "5 1\n7 0\n");
  }
  test_common::DialogRun Import(const std::string& answers) {
    return Run(answers, [] { IFFormat_NEW_07Jul2011("sFormda.txt"); });
  }
};

constexpr char kAllFive[] =
    "1\nb.txt\n1\nf.txt\n1\nw.txt\n1\ns.txt\n1\ne.txt\n3\n"  // flags, files, OTUs
    "2\n2\n2\nk\n3 3\ny\n"                                    // B
    "3\n"                                                     // F: lower half
    "2\n2\n1\n"                                               // W
    "1\n"                                                     // species
    "2\n1\nn\n1\n";                                           // E

TEST_F(SectionedImporter, AllFiveSections) {
  WriteAll();
  whichFormda = "other.txt";  // the importer writes to its argument
  const auto r = Import(kAllFive);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(WrittenMasked(), Golden("sectioned_all.txt"));
  EXPECT_EQ(sy, nullptr);  // released with the arrays
  EXPECT_TRUE(Has(r.prompts, "Number of OTUs: "));

  veldraInput record;
  record.path = "sFormda.txt";
  const auto load = test_common::RunExpectingRecovery([&] { OpenFormda(&record, 0); });
  ASSERT_EQ(load.code, 0) << load.err;
  EXPECT_EQ(record.nSpp, 2);
  EXPECT_EQ(record.B[1][1], 1.25f);
  EXPECT_EQ(record.F[0][2], 0.2);
  EXPECT_EQ(record.E[1][0], 7.0f);
}

// All five answered 0: only the number of OTUs is asked.
TEST_F(SectionedImporter, NoSection) {
  const auto r = Import("0\n0\n0\n0\n0\n4\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(WrittenMasked(), "07Jul2011\n4\n\n0\n\n0\n\n0\n\n0\n\n0\n<time>\n");
}

// Each section alone: its flag set, the others 0; the file loads back.
TEST_F(SectionedImporter, EachSectionAlone) {
  struct Case {
    const char* flags;
    const char* answers;
    const char* flagLines;
  };
  const Case cases[] = {
      {"1\nb.txt\n0\n0\n0\n0\n3\n", "2\n2\n2\nk\n3 3\ny\n", "\n1\nb.txt\n"},
      {"0\n1\nf.txt\n0\n0\n0\n3\n", "3\n", "\n0\n\n1\nf.txt\n"},
      {"0\n0\n1\nw.txt\n0\n0\n3\n", "2\n2\n1\n", "\n0\n\n0\n\n1\nw.txt\n"},
      {"0\n0\n0\n1\ns.txt\n0\n3\n", "1\n", "\n0\n\n0\n\n0\n\n1\ns.txt\n2\n"},
      {"0\n0\n0\n0\n1\ne.txt\n3\n", "1\n1\n1\n", "\n0\n\n0\n\n0\n\n0\n\n1\ne.txt\n1\n"},
  };
  WriteAll();
  folder_.Write("e.txt", "");  // no communities: E of one variable holds nothing
  for (const Case& c : cases) {
    InitGlobals();
    const auto r = Import(std::string(c.flags) + c.answers);
    ASSERT_EQ(r.code, 0) << c.flags << r.err;
    EXPECT_TRUE(Has(folder_.Read("sFormda.txt"), std::string("07Jul2011\n3\n") + c.flagLines)) << c.flags;
    veldraInput record;
    record.path = "sFormda.txt";
    const auto load = test_common::RunExpectingRecovery([&] { OpenFormda(&record, 0); });
    EXPECT_EQ(load.code, 0) << c.flags << load.err;
  }
}

// An E of one variable written as a column names the line of a decimal
// comma or of a blank line among its values (W of 4 communities).
TEST_F(SectionedImporter, AColumnOfENamesTheLineOfADecimalCommaOrABlankLine) {
  const std::string kColumn = " values; the answers need 1 on each line (one value per community).\n";
  const struct {
    const char* text;
    std::string err;
  } cases[] = {
      {"5\n6,5\n7\n8\n",
       "\nFile e.txt, line 2 holds 2" + kColumn + "A decimal comma (1,5 for 1.5) also makes one value two.\n"},
      {"5\n\n7\n8\n",
       "\nFile e.txt, line 2 holds 0" + kColumn + "An empty cell is no value: write -999 for a missing value.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    InitGlobals();
    folder_.Write("w.txt", "1 0 1 1\n0 2 1 1\n3 1 1 1\n");
    folder_.Write("e.txt", c.text);
    const auto r = Import("0\n0\n1\nw.txt\n0\n1\ne.txt\n3\n4\n2\n1\n1\n1\n1\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, c.err + "\nfile e.txt ");
  }
  InitGlobals();
  folder_.Write("e.txt", "5\n6\n7\n8\n");
  const auto r = Import("0\n0\n1\nw.txt\n0\n1\ne.txt\n3\n4\n2\n1\n1\n1\n1\n");
  EXPECT_EQ(r.code, 0) << r.err;
}

// Kind 5 of E: types of one kind and n make the record's kind 3 (nominal)
// while the session keeps 5; types 1, then y and types 2, are mixed over the
// two entries and keep 5.
TEST_F(SectionedImporter, KindOfEnvironmentInTheRecord) {
  WriteAll();
  folder_.Write("e.txt", "1 2\n2 1\n");
  const struct {
    const char* types;
    const char* kindLine;
  } cases[] = {{"k\n2 2\ny\nn\n", "\ne.txt\n2\n3\n"}, {"k\n1 1\ny\ny\nk\n2 2\ny\n", "\ne.txt\n2\n5\n"}};
  for (const auto& c : cases) {
    InitGlobals();
    const auto r = Import(std::string("0\n0\n1\nw.txt\n0\n1\ne.txt\n3\n2\n2\n1\n2\n1\nt\n5\n") + c.types);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(folder_.Read("sFormda.txt"), c.kindLine)) << c.types;
    EXPECT_EQ(optEnvVarType, 5);
  }
}

// A failure half-way leaves the arrays to the next release, once (ASan).
TEST_F(SectionedImporter, FailureHalfWayReleasesOnce) {
  WriteAll();
  folder_.Write("e.txt", "5 NA\n7 0\n");
  const auto r = Import(kAllFive);
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(Has(r.err, "\"NA\"")) << r.err;
  EXPECT_FALSE(Written());
  FreeGlobals2();
  FreeGlobals2();
  EXPECT_EQ(sy, nullptr);
}

}  // namespace

}  // namespace ui_older_importers_test
