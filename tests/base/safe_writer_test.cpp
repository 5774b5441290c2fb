// The writer of every result and session file: the old file is replaced only
// by a complete new one, stays whole on any failure, and no temporary file is
// left behind except by a process that is killed.
#include "base/safe_writer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/recovery.hpp"
#include "base/test_streams.hpp"
#include "common/scripted_dialog.hpp"
#include "common/temp_folder.hpp"

namespace base_safe_writer_test {

namespace {

namespace fs = std::filesystem;
using test_common::Raised;
using test_common::RunExpectingRecovery;

std::FILE* FullDevice(std::FILE*) { return std::fopen("/dev/full", "w"); }

class Redirected {
 public:
  explicit Redirected(SafeWriterRedirect r) { SetSafeWriterRedirect(r); }
  ~Redirected() { SetSafeWriterRedirect(nullptr); }
};

class SafeWriterBase : public ::testing::Test {
 protected:
  test_common::TempFolder folder_;
};

// Complete writes replace the file; appending starts from the old text.
TEST_F(SafeWriterBase, CommitReplacesOrAppends) {
  struct Case {
    const char* what;
    const char* old;  // nullptr: no old file
    SafeFileWriter::Mode mode;
    const char* expected;
  };
  const Case cases[] = {
      {"replace", "old text\n", SafeFileWriter::kReplace, "new 7\n"},
      {"replace, no old file", nullptr, SafeFileWriter::kReplace, "new 7\n"},
      {"append", "old text\n", SafeFileWriter::kAppend, "old text\nnew 7\n"},
      {"append, no old file", nullptr, SafeFileWriter::kAppend, "new 7\n"},
      {"append to an empty file", "", SafeFileWriter::kAppend, "new 7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove("out.txt", ec);
    if (c.old) folder_.Write("out.txt", c.old);
    SafeFileWriter w("out.txt", c.mode);
    w.Printf("new %d\n", 7);
    if (c.old) {
      EXPECT_EQ(folder_.Read("out.txt"), c.old);  // untouched until the commit
    }
    w.Commit();
    EXPECT_EQ(folder_.Read("out.txt"), c.expected);
    EXPECT_EQ(folder_.Files(), std::vector<std::string>{"out.txt"});
  }
}

// An old file larger than one copy buffer is appended to whole.
TEST_F(SafeWriterBase, AppendingCopiesALargeOldFileWhole) {
  std::string old;
  for (int i = 0; old.size() < 200000; ++i) old += std::to_string(i) + "\n";
  folder_.Write("out.txt", old);
  SafeFileWriter w("out.txt", SafeFileWriter::kAppend);
  w.Printf("end\n");
  w.Commit();
  EXPECT_EQ(folder_.Read("out.txt"), old + "end\n");
}

// While the text is written it sits in "<name>.XXXXXX.incomplete" beside the
// old file: what a killed run leaves shows what it is.
TEST_F(SafeWriterBase, TheTemporaryFileSaysItIsIncomplete) {
  folder_.Write("report.txt", "old\n");
  SafeFileWriter w("report.txt");
  w.Printf("half");
  w.Flush();
  const std::vector<std::string> files = folder_.Files();
  ASSERT_EQ(files.size(), 2u);
  const std::string& temp = files[0] == "report.txt" ? files[1] : files[0];
  EXPECT_EQ(temp.rfind("report.txt.", 0), 0u) << temp;
  EXPECT_EQ(temp.size(), std::string("report.txt.XXXXXX.incomplete").size()) << temp;
  EXPECT_EQ(temp.substr(temp.size() - 11), ".incomplete") << temp;
  EXPECT_EQ(folder_.Read(temp), "half");
}

// Every failure leaves the old file as it was and removes the temporary file.
TEST_F(SafeWriterBase, FailuresKeepTheOldFileAndLeaveNothingBehind) {
  for (const SafeFileWriter::Mode mode : {SafeFileWriter::kReplace, SafeFileWriter::kAppend}) {
    SCOPED_TRACE(mode == SafeFileWriter::kAppend ? "append" : "replace");
    folder_.Write("out.txt", "old\n");
    {
      Redirected full(FullDevice);
      const Raised r = RunExpectingRecovery([mode] {
        SafeFileWriter w("out.txt", mode);
        std::fputs(std::string(100000, 'x').c_str(), w.fp());
        w.Commit();
      });
      EXPECT_EQ(r.code, kRecoverFailToPrint);
    }
    EXPECT_EQ(folder_.Read("out.txt"), "old\n");
    EXPECT_EQ(folder_.Files(), std::vector<std::string>{"out.txt"});
    // Left without a commit (an exception on the way).
    {
      SafeFileWriter w("out.txt", mode);
      w.Printf("partial");
    }
    EXPECT_EQ(folder_.Read("out.txt"), "old\n");
    EXPECT_EQ(folder_.Files(), std::vector<std::string>{"out.txt"});
  }
}

TEST_F(SafeWriterBase, ADestinationThatCannotBeWrittenIsCodeFour) {
  fs::create_directory("dir.txt");
  for (const char* name : {"dir.txt", "no/such/folder/out.txt"}) {
    SCOPED_TRACE(name);
    const Raised r = RunExpectingRecovery([name] { SafeFileWriter w(name); });
    EXPECT_EQ(r.code, kRecoverFailToOpen);
    EXPECT_EQ(r.err, std::string("\ncan't open ") + name + " \n");
  }
  EXPECT_EQ(folder_.Files(), std::vector<std::string>{"dir.txt"});
  EXPECT_TRUE(fs::is_empty("dir.txt"));
}

// A link to a regular file replaces the file it names; a device is written
// in place (a link to /dev/full fails to write: code 3).
TEST_F(SafeWriterBase, LinksAndDevices) {
  folder_.Write("real.txt", "old\n");
  ASSERT_EQ(symlink("real.txt", "link.txt"), 0);
  {
    SafeFileWriter w("link.txt", SafeFileWriter::kAppend);
    w.Printf("more\n");
    w.Commit();
  }
  EXPECT_TRUE(fs::is_symlink("link.txt"));
  EXPECT_EQ(folder_.Read("real.txt"), "old\nmore\n");
  EXPECT_EQ(folder_.Files(), (std::vector<std::string>{"link.txt", "real.txt"}));

  ASSERT_EQ(symlink("/dev/null", "null.txt"), 0);
  {
    SafeFileWriter w("null.txt");
    w.Printf("gone\n");
    w.Commit();
  }
  EXPECT_TRUE(fs::is_symlink("null.txt"));
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(symlink("/dev/full", "full.txt"), 0);
  const Raised r = RunExpectingRecovery([] {
    SafeFileWriter w("full.txt");
    std::fputs(std::string(100000, 'x').c_str(), w.fp());
    w.Commit();
  });
  EXPECT_EQ(r.code, kRecoverFailToPrint);
  EXPECT_TRUE(fs::is_symlink("full.txt"));
}

// CommitAll renames nothing until every file is complete: one that fails
// leaves every old file whole.
TEST_F(SafeWriterBase, CommitAllReplacesAllOrNone) {
  folder_.Write("a.txt", "old a\n");
  folder_.Write("b.txt", "old b\n");
  {
    SafeFileWriter a("a.txt");
    SafeFileWriter b("b.txt");
    a.Printf("new a\n");
    b.Printf("new b\n");
    CommitAll({&a, nullptr, &b});
  }
  EXPECT_EQ(folder_.Read("a.txt"), "new a\n");
  EXPECT_EQ(folder_.Read("b.txt"), "new b\n");
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(symlink("/dev/full", "full.txt"), 0);
  const Raised r = RunExpectingRecovery([] {
    SafeFileWriter a("a.txt");
    SafeFileWriter full("full.txt");
    a.Printf("newer a\n");
    std::fputs(std::string(100000, 'x').c_str(), full.fp());
    CommitAll({&a, &full});
  });
  EXPECT_EQ(r.code, kRecoverFailToPrint);
  EXPECT_EQ(folder_.Read("a.txt"), "new a\n");
  EXPECT_EQ(folder_.Files(), (std::vector<std::string>{"a.txt", "b.txt", "full.txt"}));
}

}  // namespace

}  // namespace base_safe_writer_test
