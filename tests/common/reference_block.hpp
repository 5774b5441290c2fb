// The values of one block of a reference output under tests/reference/: the
// lines "  name value" after the line `title`, up to the next line that does
// not start with two blanks (empty when the title is not there); a value
// "nan" (numpy's not computable) is a NaN.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "common/temp_folder.hpp"

namespace test_common {

// The block of `title` in the text of a reference output (its first).
inline std::map<std::string, double> ReferenceBlockIn(const std::string& text, const std::string& title) {
  std::map<std::string, double> values;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line) && line != title) {
  }
  while (std::getline(in, line) && line.rfind("  ", 0) == 0) {
    std::istringstream cells(line);
    std::string name, value;
    cells >> name >> value;
    values[name] = std::strtod(value.c_str(), nullptr);  // "nan" too
  }
  return values;
}

// The block of `title` in tests/reference/`file`.
inline std::map<std::string, double> ReferenceBlock(const std::string& file, const std::string& title) {
  return ReferenceBlockIn(ReadWholeFile(std::filesystem::path(VELDRA_SOURCE_DIR) / "tests/reference" / file), title);
}

}  // namespace test_common
