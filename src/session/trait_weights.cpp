/*
 * Turns the selected traits into weights: either 0 or 1 each or, for group-size weighting, 1
 * divided by the number of selected traits in the trait's group.
 */
#include "session/trait_weights.hpp"

#include <stdexcept>

#include "numeric/totals.hpp"

std::vector<float> TraitWeights(std::span<const int> selected) {
  std::vector<float> weights(selected.size());
  for (std::size_t j = 0; j < selected.size(); ++j) weights[j] = selected[j] == 1 ? 1.0f : 0.0f;
  return weights;
}

std::vector<float> GroupSizeWeights(std::span<const int> selected, std::span<const int> groups) {
  if (groups.size() < selected.size()) throw std::invalid_argument("GroupSizeWeights: a group label per trait");
  std::vector<float> weights = TraitWeights(selected);
  const int n = static_cast<int>(selected.size());
  std::vector<int> labels(selected.size());
  int found = 0;
  CountGroupsSelect(n, groups.data(), selected.data(), &found, labels.data());
  for (int g = 0; g < found; ++g) {
    int size = 0;
    for (int j = 0; j < n; ++j) size += groups[j] == labels[g] && selected[j] == 1;
    for (int j = 0; j < n; ++j) {
      // Example: selected {1,1,0,1} and groups {5,5,5,7}: traits 0 and 1 weigh 1/2, trait 2 stays
      // 0 and trait 3 weighs 1.
      if (groups[j] == labels[g]) weights[j] /= static_cast<float>(size);
    }
  }
  return weights;
}
