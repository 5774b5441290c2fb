// The composition file of the plain analysis: its text, and the codes of a
// file that does not open and of one that cannot be written.
#include "session/composition_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/arrays.hpp"
#include "common/temp_folder.hpp"
#include "session/session_files_helpers.hpp"

namespace session_composition_file_test {

namespace {

using session_test::RunExpectingRecovery;

OwnedMatrix<float> TwoByThree() {
  OwnedMatrix<float> W(2, 3);
  W[0][0] = 1;
  W[0][1] = 0.5f;
  W[1][0] = -999;
  W[1][1] = 2;
  W[1][2] = 1e-5f;
  return W;
}

TEST(WriteCompositionFile, CountsThenWByOTUs) {
  test_common::TempFolder folder;
  const OwnedMatrix<float> W = TwoByThree();
  const std::string prefix = folder.dir().string() + "/";
  WriteCompositionFile("sHier.txt", prefix.c_str(), W, 2, 3);
  EXPECT_EQ(folder.Read("sHier.txt"), "2\t3\n1\t0.5\t0\t\n-999\t2\t1e-05\t\n");
}

TEST(WriteCompositionFile, FailuresEndAtTheRecoveryPoint) {
  const OwnedMatrix<float> W = TwoByThree();
  const auto notOpened = RunExpectingRecovery([&] { WriteCompositionFile("no/such/folder/h.txt", "", W, 2, 3); });
  EXPECT_EQ(notOpened.code, 4);
  EXPECT_NE(notOpened.err.find("can't open no/such/folder/h.txt"), std::string::npos) << notOpened.err;
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_EQ(RunExpectingRecovery([&] { WriteCompositionFile("/dev/full", "", W, 2, 3); }).code, 3);
  }
}

}  // namespace

}  // namespace session_composition_file_test
