// The wizard names each trait, community or variable that the session's 6
// significant digits coarsen, and no other: the example data as they are,
// with E's first variable replaced by UTM northings over 42 m, and with that
// E and B's SLA moved far below 0 against its spread.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/scripted_dialog.hpp"
#include "e2e/example_session.hpp"
#include "e2e/run_binary.hpp"

namespace e2e_significant_digits_test {

namespace {

namespace fs = std::filesystem;

// The example E with SoilDepth replaced by northings. Kept with 6 digits they
// are 4567890, 4567900 twice, 4567910, 4567920 and 4567930 three times.
const char* const kNorthingE =
    "4567891.5  0.2  5.1\n"
    "4567896.5  0.4  5.4\n"
    "4567902.5  0.6  5.8\n"
    "4567911    0.8  6.2\n"
    "4567918    1.0  6.6\n"
    "4567925.5  1.2  7.0\n"
    "4567929    1.5  7.4\n"
    "4567933.5  1.8  7.8\n"
    "Northing Grazing pH\n";

// The example B with SLA replaced by -100010.25, -100012.25, ...,
// -100032.25 (a range of 22), each kept 0.25 nearer 0 (-100010, -100012,
// ...): no two merge. The multiple of 100 below -100032.25 is -100100.
const char* const kFarSlaB =
    "-100010.25  25    1  1  2\n"
    "-100012.25  15    1  1  1\n"
    "-100014.25  40    1  1  2\n"
    "-100016.25  35    1  1  3\n"
    "-100018.25  70    1  0  3\n"
    "-100020.25  30    2  0  2\n"
    "-100022.25  12    3  1  3\n"
    "-100024.25  -999  3  0  3\n"
    "-100026.25  60    3  0  2\n"
    "-100028.25  45    3  1  4\n"
    "-100030.25  28    2  0  3\n"
    "-100032.25  8     3  1  4\n"
    "SLA Height GrowthForm Clonality Flowering\n";

const char* const kNote = "Note: the session keeps 6 significant digits;";

// Range 4567933.5 - 4567891.5 = 42; the multiple of 100 below 4567891.5 is 4567800.
const char* const kNorthingNote =
    "\nNote: the session keeps 6 significant digits; variable Northing of E (range 42) loses precision: values that "
    "were distinct become equal. Centre or rescale it (for example subtract 4567800) before import.\n";
const char* const kSlaNote =
    "\nNote: the session keeps 6 significant digits; trait SLA of B (range 22) loses precision: values move by up to "
    "0.25. Centre or rescale it (for example add 100100) before import.";

struct DigitsCase {
  const char* name;
  const char* b;  // the B file; null for the example's own
  const char* e;  // the E file; null for the example's own
  std::vector<const char*> notes;
};

// Imports the example data into session "grassland" of the folder of s, with
// B and E replaced where given.
e2e::RunResult ImportExamplesWith(const e2e::Session& s, const char* b, const char* e) {
  for (const auto& entry : fs::directory_iterator(fs::path(VELDRA_SOURCE_DIR) / "examples"))
    if (entry.path().extension() == ".txt") s.Write(entry.path().filename(), test_common::ReadWholeFile(entry.path()));
  if (b) s.Write("grassland_B.txt", b);
  if (e) s.Write("grassland_E.txt", e);
  return s.Run(e2e::kImportExamples + "C\nX\n");
}

TEST(E2ESignificantDigits, TheWizardNamesTheVariablesTheDigitsCoarsen) {
  const std::vector<DigitsCase> cases = {
      {"example data", nullptr, nullptr, {}},
      {"northings beside grazing and pH", nullptr, kNorthingE, {kNorthingNote}},
      {"a trait and a variable", kFarSlaB, kNorthingE, {kSlaNote, kNorthingNote}},
  };
  for (const DigitsCase& c : cases) {
    e2e::Session s;
    const e2e::RunResult r = ImportExamplesWith(s, c.b, c.e);
    ASSERT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_EQ(test_common::Count(r.out, kNote), static_cast<int>(c.notes.size())) << c.name << r.out;
    for (const char* note : c.notes) EXPECT_NE(r.out.find(note), std::string::npos) << c.name << r.out;
  }
}

// The file keeps its format: the northings are stored as the 6 digits give them.
TEST(E2ESignificantDigits, TheSessionStoresTheCoarsenedValues) {
  e2e::Session s;
  ASSERT_EQ(ImportExamplesWith(s, nullptr, kNorthingE).status, 0);
  EXPECT_NE(s.Read("grasslandFormda.txt")
                .find("\n4.56789e+06\t4.5679e+06\t4.5679e+06\t4.56791e+06\t4.56792e+06\t4.56793e+06\t4.56793e+06\t"
                      "4.56793e+06\t\n"),
            std::string::npos);
}

}  // namespace

}  // namespace e2e_significant_digits_test
