// A design for the permutation analysis of variance tests: points in the
// plane (their Euclidean distances are the dissimilarities), factor labels,
// names, and a filled manovaInput.
#pragma once

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "groups/permutation_manova.hpp"

namespace gtest_groups {

struct ManovaDesign {
  int n = 0;
  OwnedMatrix<double> d;
  OwnedMatrix<double> points;
  OwnedMatrix<int> factors;
  std::vector<std::string> names, units;
  std::vector<char*> namePointers, unitPointers;
  manovaInput in;

  // points: n rows of coordinates; factorRows: nf rows of n labels.
  ManovaDesign(const std::vector<std::vector<double>>& pts, const std::vector<std::vector<int>>& factorRows)
      : n(static_cast<int>(pts.size())),
        d(n, n),
        points(n, static_cast<int>(pts[0].size())),
        factors(static_cast<int>(factorRows.size()), n) {
    const int p = static_cast<int>(pts[0].size());
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < p; ++j) points[i][j] = pts[i][j];
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double s = 0;
        for (int c = 0; c < p; ++c) s += (pts[i][c] - pts[j][c]) * (pts[i][c] - pts[j][c]);
        d[i][j] = std::sqrt(s);
      }
    const int nf = static_cast<int>(factorRows.size());
    for (int k = 0; k < nf; ++k)
      for (int i = 0; i < n; ++i) factors[k][i] = factorRows[k][i];
    for (int k = 0; k < nf; ++k) names.push_back(std::string(1, static_cast<char>('A' + k)));
    for (int i = 0; i < n; ++i) units.push_back(std::string("u").append(std::to_string(i + 1)));
    for (auto& s : names) namePointers.push_back(s.data());
    for (auto& s : units) unitPointers.push_back(s.data());
    in.nUnits = n;
    in.nVariables = p;
    in.nIterations = 1;
    in.dissim = d.get();
    in.data = points.get();
    in.nFactors = nf;
    in.factors = factors.get();
    in.factorNames = namePointers.data();
    in.unitLabels = unitPointers.data();
    in.initRandom = true;
    in.seed = 12345;
  }
};

// The 2 x 2 design of the reference script.
inline ManovaDesign TwoByTwo() {
  return ManovaDesign({{7, 0}, {-4, 7}, {-2, 1}, {-1, 8}, {-3, 7}, {-3, 1}, {2, 6}, {0, 1}},
                      {{1, 1, 1, 1, 2, 2, 2, 2}, {1, 2, 1, 2, 1, 2, 1, 2}});
}

// The 2 x 2 x 2 design with two replicates of the reference script.
inline ManovaDesign TwoByTwoByTwo() {
  const double v[] = {-1.9, 0.0,  0.6, 2.8, -2.5, 2.5,  4.8,  1.8,  1.0,  2.8, -2.5, 2.3, 1.5,  0.2, 2.2,  -6.0,
                      1.7,  1.9, -0.9, -0.2, 4.5, -0.5, 1.2, -4.4, -1.9, -1.4, -6.6, 1.3, 3.4, 4.1, -0.1, -0.3};
  std::vector<std::vector<double>> pts;
  for (int i = 0; i < 16; ++i) pts.push_back({v[2 * i], v[2 * i + 1]});
  std::vector<int> a, b, c;
  for (int i = 0; i < 16; ++i) {
    a.push_back(i / 8 + 1);
    b.push_back((i / 4) % 2 + 1);
    c.push_back((i / 2) % 2 + 1);
  }
  return ManovaDesign(pts, {a, b, c});
}

}  // namespace gtest_groups
