// Deriving a session's data from another session through the real binary:
// the dialogue's road to <name>Formda.txt and the short track, the session
// menu, reopening with O, the refusals, groups cut from a cluster record, and
// the other session's files left byte-identical.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "common/temp_folder.hpp"
#include "e2e/run_binary.hpp"

namespace e2e_derivation_test {

namespace {

std::string Source() {
  return test_common::ReadWholeFile(std::filesystem::path(VELDRA_SOURCE_DIR) / "tests/fixtures/derive/srcFormda.txt");
}

// A session "new" derived from "src" with the answers after "modified".
e2e::RunResult Derive(const e2e::Session& s, const std::string& answers) {
  return s.Run("N\nnew\n2\nsrc\n2\n" + answers + "C\nX\n");
}

std::string Line(const std::string& text, int n) {
  std::size_t at = 0;
  for (int i = 1; i < n; ++i) at = text.find('\n', at) + 1;
  return text.substr(at, text.find('\n', at) - at);
}

TEST(Derivation, KeepAllWritesACopyAndTheShortTrackThenReopens) {
  e2e::Session s;
  s.Write("srcFormda.txt", Source());
  const e2e::RunResult r = Derive(s, "1\n1\n1\n1\nn\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("GETTING DATA FROM ANOTHER SESSION"), std::string::npos);
  EXPECT_NE(r.out.find("Traits:\n   1  keep the same \n   2  modify \nType option no.: "), std::string::npos);
  EXPECT_NE(r.out.find("Trim OTUs absent in all communities? y/n "), std::string::npos);
  EXPECT_NE(r.out.find("SESSION MENU"), std::string::npos);
  EXPECT_EQ(s.Read("newTrk.txt"), "newFormda.txt\n07Jul17\n");
  const std::string written = s.Read("newFormda.txt");
  EXPECT_EQ(Line(written, 1), "srcFormda.txt ");
  EXPECT_EQ(e2e::MaskTimes(written.substr(written.find('\n'))),
            e2e::MaskTimes(Source().substr(Source().find('\n'))));
  EXPECT_EQ(s.Read("srcFormda.txt"), Source());

  const e2e::RunResult again = s.Run("O\nnew\nC\nX\n");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.find("DATA FOR SESSION"), std::string::npos);
  EXPECT_NE(again.out.find("SESSION MENU"), std::string::npos);
}

// A FIFO or a folder in place of the other session's track is named as an
// input file that is not read (a FIFO would wait for a writer for ever), a
// folder as a folder, and the derivation goes on as for a session without a
// track.
TEST(Derivation, ATrackThatIsNotARegularFileIsNamedAndNotRead) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
    e2e::Session s;
    s.Write("srcFormda.txt", Source());
    const std::filesystem::path track = s.dir() / "srcTrk.txt";
    if (fifo) ASSERT_EQ(mkfifo(track.c_str(), 0600), 0);
    else ASSERT_TRUE(std::filesystem::create_directory(track));
    const e2e::RunResult r = s.Run("N\nnew\n2\nsrc\n2\n1\n1\n1\n1\nn\nC\nX\n", 30);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, fifo ? "\nsrcTrk.txt is not a regular file (a FIFO or a device): it is not read.\n"
                          : "\nsrcTrk.txt is a folder: it is not read.\n");
    EXPECT_NE(r.out.find("SESSION MENU"), std::string::npos);
    EXPECT_EQ(s.Read("newTrk.txt"), "newFormda.txt\n07Jul17\n");
  }
}

TEST(Derivation, SelectionsChangeAndRefusals) {
  e2e::Session s;
  s.Write("srcFormda.txt", Source());
  // Traits: t9 unknown, t1 repeated, then t3 t1. OTUs: 0, 5 and a repeat
  // refused, then 3 1. Communities: change (4), labels typed, order 2.
  const e2e::RunResult r = Derive(s,
                                  "2\n2\nk\nt9 t1\ny\nk\nt1 t1\ny\nk\nt3 t1\ny\n"
                                  "2\n2\nk\n0 1\ny\nk\n5 1\ny\nk\n3 3\ny\nk\n3 1\ny\n"
                                  "4\n2\nup dn ab\nn\nABCDEF B C\ny\n2\n"
                                  "1\nn\n");
  EXPECT_EQ(r.status, 0) << r.err;
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = r.out.find(what); at != std::string::npos; at = r.out.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\nError!! Enter again. \n"), 2u);
  EXPECT_EQ(count("Error!! Enter again. \n"), 5u);
  const std::string w = s.Read("newFormda.txt");
  EXPECT_EQ(Line(w, 3), "t3\tt1\t");
  EXPECT_EQ(Line(w, 8), "ABCD\tB\tC\t");
  EXPECT_EQ(Line(w, 7), "3 ");
  EXPECT_EQ(s.Read("srcFormda.txt"), Source());
}

TEST(Derivation, CommunityMenuRefusalsAndAWindow) {
  e2e::Session s;
  s.Write("srcFormda.txt", Source());
  // Pooling with v2 nominal would be refused: here v2 is binary, so 3 and 5
  // warn; an odd window asks again.
  const e2e::RunResult r = Derive(s, "1\n1\n5\n3\n4\n1\nn\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\b\nWarning! Binary environmental variables will be averaged, and therefore will become "
                       "quantitative.\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("\b\nEnter again. Must be even."), std::string::npos);
  EXPECT_NE(r.out.find("with 5 communities, has been created."), std::string::npos);
  EXPECT_EQ(Line(s.Read("newFormda.txt"), 7), "5 ");
}

TEST(Derivation, GroupsByCountsAndByLabels) {
  e2e::Session s;
  s.Write("srcFormda.txt", Source());
  // Memberships by labels: an unknown label, an empty group, then x y x z y x.
  const e2e::RunResult r =
      Derive(s, "1\n1\n3\n3\n2\nk\nx x y\ny\nk\nx y z\ny\nn\nk\nx y x q y x\ny\nk\nx y x x y x\ny\n"
                "k\nx y x z y x\ny\n1\nn\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("\nError!! Group labels must differ. Enter again. \n"), std::string::npos);
  EXPECT_NE(r.err.find("\nError!! Group z has no communities. Enter again. \n"), std::string::npos);
  EXPECT_NE(r.err.find("\nError!! Enter again. \n"), std::string::npos);
  const std::string w = s.Read("newFormda.txt");
  EXPECT_EQ(Line(w, 8), "x\ty\tz\t");
  EXPECT_EQ(Line(w, 19), "2.33333\t3.5\t1\t");

  // Counts 3 2 1 after counts that do not add up.
  e2e::Session t;
  t.Write("srcFormda.txt", Source());
  const e2e::RunResult c = Derive(t, "1\n1\n3\n3\n1\ny\n2 2 1\n3 2 1\n1\nn\n");
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.out.find("\nError!! Reenter!!\n"), std::string::npos);
  EXPECT_EQ(Line(t.Read("newFormda.txt"), 19), "2\t2\t5\t");
}

// The communities of "src" pooled by the partition cut from its cluster
// record (src.RCl, named in its track) into 3 groups with the default labels.
// Expected values: tests/reference/derive_cluster_record.py (.out).
TEST(Derivation, PoolsByThePartitionOfTheClusterRecord) {
  e2e::Session s;
  const std::filesystem::path fixtures = std::filesystem::path(VELDRA_SOURCE_DIR) / "tests/fixtures/derive";
  s.Write("srcFormda.txt", Source());
  s.Write("srcTrk.txt", test_common::ReadWholeFile(fixtures / "srcTrk.txt"));
  s.Write("src.RCl", test_common::ReadWholeFile(fixtures / "src.RCl"));
  // Traits and OTUs kept, communities pooled into 3 groups, default labels,
  // the partition from the cluster record, variables kept, no trimming.
  const e2e::RunResult r = Derive(s, "1\n1\n3\n3\n1\n2\n1\nn\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\nGet partition from: \n   1  keyboard or file \n   2  cluster analysis record \n"),
            std::string::npos);
  const std::string w = s.Read("newFormda.txt");
  EXPECT_EQ(Line(w, 7), "3 ");
  EXPECT_EQ(Line(w, 8), "1\t2\t3\t");
  const double pooledW[4][3] = {{2.333333, 3.5, 1}, {2, 1, -999}, {4, 0, 5}, {0, 0, 0}};
  const double pooledE[2][3] = {{11.5, 10.5, 15}, {0.333333, 0.5, 1}};
  auto expectRow = [&](int line, const double* expected) {
    std::istringstream in(Line(w, line));
    for (int k = 0; k < 3; ++k) {
      double v = 0;
      ASSERT_TRUE(in >> v) << "line " << line;
      EXPECT_NEAR(v, expected[k], 1e-5) << "line " << line << " group " << k + 1;
    }
    double extra = 0;
    EXPECT_FALSE(in >> extra) << "line " << line;
  };
  for (int i = 0; i < 4; ++i) expectRow(19 + i, pooledW[i]);
  for (int v = 0; v < 2; ++v) expectRow(30 + v, pooledE[v]);
  EXPECT_EQ(s.Read("srcFormda.txt"), Source());
}

}  // namespace

}  // namespace e2e_derivation_test
