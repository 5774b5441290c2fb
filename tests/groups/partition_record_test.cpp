// The partition read back from a cluster record file: the layout the cluster
// analysis writes (level, count, members, tab-separated, one line per
// fusion), and every way a record file from outside can be wrong.
#include "groups/partition_record.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/recovery.hpp"
#include "fixtures.hpp"

namespace groups_partition_record_test {

namespace {

class RecordFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("veldra_partition_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    whichReClus = (dir_ / "A.RCl").string();
    whichCstClus = (dir_ / "A.CCl").string();
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
  }
  std::string whichReClus, whichCstClus;  // the communities' and the PFTs' records
  static void Write(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
  // The recovery code GetPartition ends with (0 when it returns) and what it wrote on stderr.
  int Code(int n, int g, char type, std::string* err = nullptr) {
    std::vector<int> part(static_cast<std::size_t>(n));
    ::testing::internal::CaptureStderr();
    int code = 0;
    try {
      GetPartition(n, g, part.data(), type == 'r' ? whichReClus : whichCstClus);
    } catch (const RecoveryError& e) {
      code = e.code();
    }
    const std::string text = ::testing::internal::GetCapturedStderr();
    if (err) *err = text;
    return code;
  }
  std::filesystem::path dir_;
};

// Five objects clustered {1,2} 0.5, {4,5} 0.5, {1,2,3} 4.67, all 50.8.
const char kRecords[] = "0.5\t2\t1\t2\t\n0.5\t2\t4\t5\t\n4.66667\t3\t1\t2\t3\t\n50.8\t5\t1\t2\t3\t4\t5\t\n";

TEST_F(RecordFile, CutsTheRecordsIntoGGroups) {
  Write(whichReClus, kRecords);
  std::vector<int> part(5);
  const std::vector<std::vector<int>> expected = {
      {1, 1, 1, 1, 1}, {1, 1, 1, 2, 2}, {1, 1, 2, 3, 3}, {1, 1, 2, 3, 4}, {1, 2, 3, 4, 5}};
  for (int g = 1; g <= 5; ++g) {
    GetPartition(5, g, part.data(), whichReClus);
    EXPECT_EQ(part, expected[g - 1]) << g;
  }
  Write(whichCstClus, "1\t2\t2\t1\t\n");  // PFTs: any other object type
  GetPartition(2, 1, part.data(), whichCstClus);
  EXPECT_EQ(part[0], 1);
  EXPECT_EQ(part[1], 1);
}

TEST_F(RecordFile, OpenFailureEndsWithCodeFour) {
  std::string err;
  EXPECT_EQ(Code(5, 2, 'r', &err), kRecoverFailToOpen);
  EXPECT_EQ(err, "\ncan't open " + whichReClus + " \n");
  // A group count outside 1..n is refused before anything is opened.
  std::vector<int> part(5);
  EXPECT_THROW(GetPartition(5, 0, part.data(), whichReClus), std::invalid_argument);
  EXPECT_THROW(GetPartition(5, 6, part.data(), whichReClus), std::invalid_argument);
}

TEST_F(RecordFile, CorruptRecordsEndWithCodeTwo) {
  const struct {
    const char* text;
    int n, g;
  } cases[] = {
      {"0.5\t6\t1\t2\t3\t4\t5\t1\t\n", 5, 4},            // count above n
      {"0.5\t-1\t\n", 5, 4},                             // negative count
      {"0.5\t2\t1\t6\t\n", 5, 4},                        // member above n
      {"0.5\t2\t0\t1\t\n", 5, 4},                        // member 0
      {"0.5\t2\t1\t2\t\n", 5, 3},                        // ends before the groups are reached
      {"0.5\t2\t1\tx\t\n", 5, 4},                        // not a number
      {"1\t2\t1\t2\t\n2\t2\t3\t1\t\n", 3, 1},            // leaves labels 3 1 3: two groups, not one
      {"1\t1\t2\t\n1\t1\t3\t\n", 3, 2},                  // single members fuse nothing
  };
  for (const auto& c : cases) {
    Write(whichReClus, c.text);
    std::string err;
    EXPECT_EQ(Code(c.n, c.g, 'r', &err), kRecoverEndOfFile) << c.text;
    EXPECT_EQ(err.rfind("\nfile " + whichReClus + " ", 0), 0u) << c.text;
  }
  // g = n reads nothing, so even an empty file gives 1..n.
  Write(whichReClus, "");
  EXPECT_EQ(Code(3, 3, 'r'), 0);
}

}  // namespace

}  // namespace groups_partition_record_test
