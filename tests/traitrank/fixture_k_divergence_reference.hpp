// Fixture K's values of the alpha and beta divergence and smoothed-composition
// criteria per subset, in the order of the search (R:
// tests/reference/traitrank_fixture_k_divergence.R; the values of 17, 19,
// 20, 22 and 23 for the subsets with q2, whose OTU 2 has no value:
// community_means_fixture_k.py, T the means over the OTUs with a value; q2
// alone leaves OTU 2 out of X, R, S, Z and Y: community_means_fixture_k.py):
// fuzzy belonging, Mantel,
// Euclidean distances; types (1, 1, 2, 2, 3) for 16 to 23, every OTU its own
// type for 24.
#pragma once

namespace traitrank_test {

inline constexpr const char* kDivergenceSubsets[] = {"q1", "b", "q2", "q1 b", "q1 q2", "b q2", "q1 b q2"};
inline constexpr int kDivergenceCriteria[] = {16, 17, 18, 19, 20, 21, 22, 23, 24};
inline constexpr double kDivergenceValues[7][9] = {
    {-0.490404, -0.100176, 0.494182, 0.260693, 0.910489, 0.434993, 0.190717, 0.924998, -0.429624},
    {0.030910, 0.990982, 0.842426, 0.779575, 0.531894, 0.845542, 0.817894, 0.472597, -0.220438},
    {0.053914, 0.992224, 0.387657, 0.811786, -0.564701, 0.357318, 0.818086, -0.665131, -0.428899},
    {-0.237343, -0.500509, 0.824121, 0.709033, 0.632347, 0.802297, 0.656649, 0.686580, -0.328983},
    {-0.498088, 0.004027, 0.734352, 0.596323, 0.630894, 0.697925, 0.536556, 0.667794, -0.252561},
    {-0.135308, 0.929524, 0.729721, 0.815001, 0.259596, 0.708262, 0.845613, 0.146147, -0.533607},
    {-0.381148, 0.033937, 0.827315, 0.839164, 0.294416, 0.814824, 0.800147, 0.356099, -0.268676},
};

}  // namespace traitrank_test
