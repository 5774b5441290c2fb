// A text compared with its expected form number by number: the same words
// and separators (every number read as one token; with `padded`, together
// with the blanks that pad it to its field), each number within a tolerance
// relative to the larger of 1 and the expected number's size. For files
// whose digits beyond single precision are noise.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace test_common {

inline void ExpectSameTextUpTo(const std::string& text, const std::string& expected, double tolerance,
                               bool padded = false) {
  static const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?|nan)");
  static const std::regex field(R"(([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?|nan) *)");
  auto numbers = [](const std::string& t) {
    std::vector<double> v;
    for (std::sregex_iterator it(t.begin(), t.end(), number), end; it != end; ++it)
      v.push_back(it->str() == "nan" ? std::nan("") : std::stod(it->str()));
    return v;
  };
  const std::regex& token = padded ? field : number;
  EXPECT_EQ(std::regex_replace(text, token, "#"), std::regex_replace(expected, token, "#"));
  const std::vector<double> a = numbers(text), b = numbers(expected);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (std::isnan(b[k]))
      EXPECT_TRUE(std::isnan(a[k])) << "number " << k;
    else
      EXPECT_NEAR(a[k], b[k], tolerance * std::max(1.0, std::fabs(b[k]))) << "number " << k;
  }
}

}  // namespace test_common
