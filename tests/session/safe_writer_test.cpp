// The shared writer of the session files: the file appears whole or not at
// all, with the usual permissions, and failures raise codes 3 and 4.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/preferences.hpp"
#include "base/safe_writer.hpp"
#include "session/session_files_helpers.hpp"
#include "session/track_file.hpp"

namespace session_safe_writer_test {

using namespace session_test;

namespace {

std::FILE* FullDevice(std::FILE*) { return std::fopen("/dev/full", "w"); }

// A memory buffer of 64 bytes that refuses more.
char gSmallBuffer[64];
std::FILE* SmallBuffer(std::FILE*) { return fmemopen(gSmallBuffer, sizeof gSmallBuffer, "w"); }

class Redirected {
 public:
  explicit Redirected(SafeWriterRedirect r) { SetSafeWriterRedirect(r); }
  ~Redirected() { SetSafeWriterRedirect(nullptr); }
};

class SafeWriter : public ::testing::Test {
 protected:
  SessionFolder folder_;
};

TEST_F(SafeWriter, CommitReplacesTheFileWithUmaskedPermissions) {
  folder_.Write("out.txt", "old\n");
  const mode_t previous = umask(027);
  {
    SafeFileWriter w("out.txt");
    w.Printf("%s %d\n", "new", 1);
    w.Write("ab\0c", 4);
    w.Commit();
  }
  umask(previous);
  EXPECT_EQ(folder_.Read("out.txt"), std::string("new 1\nab\0c", 10));
  struct stat st {};
  ASSERT_EQ(stat((folder_.dir() / "out.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(folder_.Files(), std::vector<std::string>{"out.txt"});
}

TEST_F(SafeWriter, AWriterLeftWithoutCommitLeavesNothing) {
  { SafeFileWriter w("out.txt"); w.Printf("partial"); }
  EXPECT_TRUE(folder_.Files().empty());
}

TEST_F(SafeWriter, MissingFolderIsCodeFour) {
  const Raised r = RunExpectingRecovery([] { SafeFileWriter w("no/such/folder/out.txt"); });
  EXPECT_EQ(r.code, kRecoverFailToOpen);
  EXPECT_EQ(r.err, "\ncan't open no/such/folder/out.txt \n");
}

// A FIFO that no process reads would hold the open for ever: code 4 at once,
// and the FIFO stays. A device is still written in place.
TEST_F(SafeWriter, AFifoWithoutReaderIsCodeFourAtOnce) {
  const std::string fifo = (folder_.dir() / "fixRDa.txt").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const SafeFileWriter::Mode mode : {SafeFileWriter::kReplace, SafeFileWriter::kAppend}) {
    const Raised r = RunExpectingRecovery([&] { SafeFileWriter w(fifo, mode); });
    EXPECT_EQ(r.code, kRecoverFailToOpen);
    EXPECT_EQ(r.err, "\ncan't open " + fifo + " \n");
  }
  struct stat st {};
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  SafeFileWriter null("/dev/null");
  null.Printf("text");
  null.Commit();
}

// Each session file written through a failing stream: code 3, the old file
// unchanged and no temporary file left.
struct FailingWrite {
  const char* what;
  SafeWriterRedirect redirect;
};

const FailingWrite kFailingWrites[] = {{"full device", FullDevice}, {"full memory buffer", SmallBuffer}};

TEST_F(SafeWriter, FailingWritesAreCodeThreeAndKeepTheOldFile) {
  folder_.Write("fixFormda.txt", Fixture("current_full.txt"));
  whichFormda = "fixFormda.txt";
  OpenFormda(1);
  whichTrack = "fixTrk.txt";
  const std::string old = "the old contents\n";
  for (const FailingWrite& f : kFailingWrites) {
    SCOPED_TRACE(f.what);
    struct Target {
      const char* file;
      void (*write)();
    };
    const Target targets[] = {
        {"fixFormda.txt", [] { WriteFormda(tcst, whichFormda, dataName, csm_Float, cadat); }},
        {"fixTrk.txt", [] { WriteTrack(1); }},
        {"VELDRA.prf", [] { WritePreferences(); }},
    };
    for (const Target& t : targets) {
      SCOPED_TRACE(t.file);
      folder_.Write(t.file, old);
      Redirected redirect(f.redirect);
      const Raised r = RunExpectingRecovery(t.write);
      EXPECT_EQ(r.code, kRecoverFailToPrint);
      EXPECT_EQ(folder_.Read(t.file), old);
    }
    EXPECT_EQ(folder_.Files(), (std::vector<std::string>{"VELDRA.prf", "fixFormda.txt", "fixTrk.txt"}));
  }
}

}  // namespace

}  // namespace session_safe_writer_test
