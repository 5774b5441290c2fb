// Helpers of the single-statistic permutation test programs: small
// row-pointer matrices, a trace stream in a tmpfile, the generator's next draw
// and the golden trace files under tests/fixtures/single_tests/
// (VELDRA_UPDATE_GOLDEN=1 rewrites them).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numeric/random.hpp"

namespace single_tests {

template <class T>
struct M {
  M(int r, int c, std::vector<double> v = {}) : rows(r), cells(r, std::vector<T>(c)) {
    for (int i = 0; i < r; ++i)
      for (int j = 0; j < c; ++j) cells[i][j] = v.empty() ? T(0) : static_cast<T>(v[i * c + j]);
    for (auto& row : cells) ptr.push_back(row.data());
  }
  T** get() { return ptr.data(); }
  int rows;
  std::vector<std::vector<T>> cells;
  std::vector<T*> ptr;
};

// A symmetric matrix from its upper triangle row by row.
template <class T>
M<T> Sym(int n, std::vector<double> upper) {
  M<T> m(n, n);
  int k = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) m.cells[i][j] = m.cells[j][i] = static_cast<T>(upper[k++]);
  return m;
}

// Digits 0..9 from a small linear congruential stream, for fixtures that
// need varied but fixed values without touching the program's generator.
class FixtureDigits {
 public:
  explicit FixtureDigits(unsigned seed) : state_(seed) {}
  int operator()() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 16) % 10);
  }

 private:
  unsigned state_;
};

// The next raw draw after a seed and whatever ran: tells whether the test drew.
inline unsigned long NextDraw() { return gsl_rng_get(r); }

struct Trace {
  Trace() : f(std::tmpfile()) {}
  ~Trace() {
    if (f) std::fclose(f);
  }
  std::string Text() {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
  }
  // The number after `key` on its first line holding it ("NA" gives NaN).
  double After(const std::string& key) {
    const std::string s = Text();
    const size_t p = s.find(key);
    if (p == std::string::npos) return -12345;
    const std::string rest = s.substr(p + key.size());
    if (rest.rfind("NA", 0) == 0) return std::nan("");
    return std::stod(rest);
  }
  // Every number after `key` in order.
  std::vector<double> All(const std::string& key) {
    const std::string s = Text();
    std::vector<double> out;
    for (size_t p = s.find(key); p != std::string::npos; p = s.find(key, p + 1))
      out.push_back(std::stod(s.substr(p + key.size())));
    return out;
  }
  std::FILE* f;
};

inline std::string GoldenPath(const std::string& name) {
  return std::string(VELDRA_SOURCE_DIR) + "/tests/fixtures/single_tests/" + name + ".txt";
}

inline void CheckGolden(const std::string& name, const std::string& text) {
  if (std::getenv("VELDRA_UPDATE_GOLDEN")) std::ofstream(GoldenPath(name), std::ios::binary) << text;
  std::ifstream in(GoldenPath(name), std::ios::binary);
  ASSERT_TRUE(in.good()) << GoldenPath(name);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(text, s.str()) << name;
}

}  // namespace single_tests
