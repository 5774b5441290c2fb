// The weights of the traits of B in an analysis, from the traits the user
// selected and, when asked, the groups of traits.
//
// Conventions: 0-based, one entry per trait; selected[j] == 1 selects trait
// j (any other value leaves it out); group labels are any ints.
#pragma once

#include <span>
#include <vector>

// 1 for a selected trait, 0 for the others.
std::vector<float> TraitWeights(std::span<const int> selected);

// Weights inversely proportional to the effective sizes of the groups of
// traits: a selected trait weighs 1 / (the number of selected traits of its
// group), so each group that holds a selected trait weighs 1 in all; a trait
// left out weighs 0. `groups` holds a label for each trait (at least as many
// entries as `selected`).
std::vector<float> GroupSizeWeights(std::span<const int> selected, std::span<const int> groups);
