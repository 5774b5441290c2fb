// Helpers shared by the group-structure tests (beside the matrices, tolerances
// and type lists of the resemblance tests): symmetric matrices, fusion
// record arrays that own their member lists, the MINSTD points of the
// reference scripts and member sets as bit masks.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/arrays.hpp"
#include "groups/fusion_records.hpp"
#include "resemblance/fixtures.hpp"

namespace gtest_groups {

using rtest::FloatAndDouble;
using rtest::Matrix;
using rtest::Tol;

// A symmetric n x n matrix with a zero diagonal from its upper half given
// row by row ({d12, d13, ..., d1n, d23, ...}).
template <class T>
OwnedMatrix<T> FromUpper(int n, std::initializer_list<double> upper) {
  OwnedMatrix<T> m(n, n);
  auto it = upper.begin();
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) m[i][j] = m[j][i] = static_cast<T>(*it++);
  return m;
}

// Five communities, two environmental variables of the same units with one
// missing value (community 3, variable 2) and a community dissimilarity:
// their congruence, the missing value skipped, is 0.191161844334
// (tests/reference/groups_sef_missing_environment.py). Put into the data of
// the evaluation of structures or of its randomization test.
struct MissingEnvironmentCase {
  static constexpr double kCongruence = 0.191161844334;
  OwnedMatrix<float> env{5, 2};
  int types[2] = {3, 3};
  int groups[5] = {1, 1, 2, 2, 2}, selection[5] = {1, 1, 1, 1, 1};
  OwnedMatrix<double> rese = FromUpper<double>(5, {2, 1, 5, 3, 1, 4, 2, 3, 6, 2});
  MissingEnvironmentCase() {
    const float v[5][2] = {{0, 1}, {1, 3}, {3, -999}, {7, 2}, {4, 6}};
    for (int i = 0; i < 5; ++i) env[i][0] = v[i][0], env[i][1] = v[i][1];
  }
  template <class Data>
  void Fill(Data& d, double** rese0[]) {
    rese0[0] = rese.get();
    d.ncsm = 5;
    d.nenv = 2;
    d.env = env.get();
    d.envTypes = types;
    d.groups = groups;
    d.selection = selection;
  }
};

// n - 1 zero-filled records, each with room for n members and, when p > 0,
// the eigen arrays of the hierarchical factorial clustering.
class Records {
 public:
  explicit Records(int n, int p = 0) : n_(n), records_(n > 1 ? n - 1 : 0) {
    for (auto& r : records_) {
      r = clusterReport{};
      members_.emplace_back(n, 0);
      r.members = members_.back().data();
      if (p > 0) {
        for (int k = 0; k < 4; ++k) eigen_.emplace_back(k % 2 ? p : 2, 0.0);
        const std::size_t e = eigen_.size();
        r.eigenVector1 = eigen_[e - 4].data();
        r.component1 = eigen_[e - 3].data();
        r.eigenVector2 = eigen_[e - 2].data();
        r.component2 = eigen_[e - 1].data();
      }
    }
  }
  clusterReport* get() { return records_.data(); }
  clusterReport& operator[](int k) { return records_[k]; }
  int size() const { return static_cast<int>(records_.size()); }
  // Record k's members as a bit mask (bit i - 1 for object i).
  std::uint64_t Mask(int k) const {
    std::uint64_t m = 0;
    for (int i = 0; i < records_[k].nMembers; ++i) m |= std::uint64_t{1} << (records_[k].members[i] - 1);
    return m;
  }
  std::vector<int> Members(int k) const {
    return std::vector<int>(records_[k].members, records_[k].members + records_[k].nMembers);
  }

 private:
  int n_;
  std::vector<clusterReport> records_;
  std::vector<std::vector<int>> members_;
  std::vector<std::vector<double>> eigen_;
};

// The points of the reference scripts: MINSTD values times 10, row by row.
inline std::vector<double> MinstdPoints(int count, long long seed) {
  std::vector<double> out;
  long long x = seed;
  for (int k = 0; k < count; ++k) {
    x = (x * 48271) % 2147483647;
    out.push_back(10.0 * (static_cast<double>(x) / 2147483647.0));
  }
  return out;
}

// Euclidean distances between the rows of an n x p point list.
template <class T>
OwnedMatrix<T> EuclideanDistances(int n, int p, const std::vector<double>& x) {
  OwnedMatrix<T> d(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0;
      for (int k = 0; k < p; ++k) s += (x[i * p + k] - x[j * p + k]) * (x[i * p + k] - x[j * p + k]);
      d[i][j] = static_cast<T>(std::sqrt(s));
    }
  return d;
}

}  // namespace gtest_groups
