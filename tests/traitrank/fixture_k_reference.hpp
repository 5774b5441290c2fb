// Fixture K's correlations per subset, in the order of the search (R:
// tests/reference/traitrank_fixture_k.R, vegan::mantel and mantel.partial).
#pragma once

namespace traitrank_test {

struct MantelRow {
  const char* labels;
  double rXE, rTE, rXT, rXET;
};

inline constexpr MantelRow kFixtureK[] = {
    {"q1", 0.716752, 0.754553, 0.960796, -0.045177},   {"b", 0.526973, 0.121393, 0.869719, 0.860170},
    {"q2", 0.895765, 0.798817, 0.970427, 0.830289},    {"q1 b", 0.600352, 0.774407, 0.928002, -0.501860},
    {"q1 q2", 0.752855, 0.863825, 0.938915, -0.335707}, {"b q2", 0.737356, 0.618408, 0.971825, 0.736227},
    {"q1 b q2", 0.660409, 0.820031, 0.893992, -0.283462},
};

}  // namespace traitrank_test
