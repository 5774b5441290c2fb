// Fixture K's correlations per subset, in the order of the search (R:
// tests/reference/traitrank_fixture_k.R, vegan::mantel and mantel.partial;
// r(TE), r(XT) and r(XE.T) of the subsets with q2, whose OTU 2 has no value:
// community_means_fixture_k.py, T the means over the OTUs with a value).
// Criteria 1 and 9 leave OTU 2 out of the types of q2 alone (it has no value
// of q2): kFixtureKTypedQ2, community_means_fixture_k.py.
#pragma once

#include <cstddef>

namespace traitrank_test {

struct MantelRow {
  const char* labels;
  double rXE, rTE, rXT, rXET;
};

inline constexpr MantelRow kFixtureK[] = {
    {"q1", 0.716752, 0.754553, 0.960796, -0.045177},   {"b", 0.526973, 0.121393, 0.869719, 0.860170},
    {"q2", 0.895765, 0.340248, 0.716491, 0.993911},    {"q1 b", 0.600352, 0.774407, 0.928002, -0.501860},
    {"q1 q2", 0.752855, 0.803346, 0.938708, -0.006103}, {"b q2", 0.737356, 0.217816, 0.779820, 0.928843},
    {"q1 b q2", 0.660409, 0.738420, 0.904502, -0.026058},
};

inline constexpr MantelRow kFixtureKTypedQ2 = {"q2", 0.874195, 0.340248, 0.747410, 0.992263};

// Row i of kFixtureK as criterion `criterion` sees it.
inline const MantelRow& FixtureKRow(int criterion, std::size_t i) {
  return (criterion == 1 || criterion == 9) && i == 2 ? kFixtureKTypedQ2 : kFixtureK[i];
}

}  // namespace traitrank_test
