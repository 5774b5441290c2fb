// The scripted answers of a table of a README: between the markers
// "<!-- <table> answers" and "<!-- end of <table> answers", every row of the
// table gives one line of input, the last `...` of its answer column (the
// second); a row without one gives an empty line (a key press).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "common/temp_folder.hpp"

namespace e2e {

inline std::string ReadmeAnswers(const std::filesystem::path& readme, const std::string& table) {
  const std::string text = test_common::ReadWholeFile(readme);
  const std::size_t from = text.find("<!-- " + table + " answers");
  const std::size_t to = text.find("<!-- end of " + table + " answers");
  EXPECT_NE(from, std::string::npos) << table;
  EXPECT_NE(to, std::string::npos) << table;
  if (from == std::string::npos || to == std::string::npos || to < from) return "";
  std::istringstream rows(text.substr(from, to - from));
  std::string script;
  const std::regex code("`([^`]*)`");
  for (std::string row; std::getline(rows, row);) {
    if (row.rfind("| ", 0) != 0 || row.rfind("| prompt", 0) == 0) continue;
    const std::size_t open = row.find('|', 2);
    const std::size_t close = row.find('|', open + 1);
    const std::string answer = row.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    std::string last;
    for (std::sregex_iterator m(answer.begin(), answer.end(), code), end; m != end; ++m) last = (*m)[1];
    script += last + "\n";
  }
  return script;
}

}  // namespace e2e
