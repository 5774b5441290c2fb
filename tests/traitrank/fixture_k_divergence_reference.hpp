// Fixture K's values of the alpha and beta divergence and smoothed-composition
// criteria per subset, in the order of the search (R:
// tests/reference/traitrank_fixture_k_divergence.R): fuzzy belonging, Mantel,
// Euclidean distances; types (1, 1, 2, 2, 3) for 16 to 23, every OTU its own
// type for 24.
#pragma once

namespace traitrank_test {

inline constexpr const char* kDivergenceSubsets[] = {"q1", "b", "q2", "q1 b", "q1 q2", "b q2", "q1 b q2"};
inline constexpr int kDivergenceCriteria[] = {16, 17, 18, 19, 20, 21, 22, 23, 24};
inline constexpr double kDivergenceValues[7][9] = {
    {-0.490404, -0.100176, 0.494182, 0.260693, 0.910489, 0.434993, 0.190717, 0.924998, -0.429624},
    {0.030910, 0.990982, 0.842426, 0.779575, 0.531894, 0.845542, 0.817894, 0.472597, -0.220438},
    {0.164722, 0.849403, 0.648442, 0.743276, -0.451140, 0.605210, 0.708946, -0.486187, -0.754813},
    {-0.237343, -0.500509, 0.824121, 0.709033, 0.632347, 0.802297, 0.656649, 0.686580, -0.328983},
    {-0.498088, -0.326881, 0.734352, 0.564604, 0.719024, 0.697925, 0.503026, 0.758568, -0.252561},
    {-0.135308, 0.724108, 0.729721, 0.859633, -0.877662, 0.708262, 0.848999, -0.937942, -0.533607},
    {-0.381148, -0.319043, 0.827315, 0.760291, 0.507171, 0.814824, 0.713378, 0.563902, -0.268676},
};

}  // namespace traitrank_test
