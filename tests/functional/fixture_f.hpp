// Fixture F of the functional-analysis tests and its reference values
// (tests/reference/functional_fixtureF.R and its .out): 4 OTUs with the traits
// b (binary), n (nominal), q (quantitative, -999 missing), types (1, 1, 2, 2),
// 3 communities, E with two quantitative variables.
#pragma once

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "common/row_pointers.hpp"
#include "functional/community_data.hpp"
#include "functional/scaling_up.hpp"

namespace fixture_f {

using Rows = std::initializer_list<std::initializer_list<double>>;

// Traits by OTU rows (b, n, q) and W communities by OTUs.
const Rows kB = {{1, 1, 1}, {0, 2, 3}, {1, 1, 5}, {1, 2, -999}};
const Rows kW = {{2, 1, 1, 0}, {0, 1, 1, 2}, {1, 0, 0, 7}};
const int kTypes[] = {1, 1, 2, 2};

// Reference values.
const Rows kS = {{1, 0.166667, 0.666667, 0.5},
                 {0.166667, 1, 0.166667, 0.5},
                 {0.666667, 0.166667, 1, 0.5},
                 {0.5, 0.5, 0.5, 1}};
const Rows kSWithoutN = {{1, 0.25, 0.5, 1}, {0.25, 1, 0.25, 0}, {0.5, 0.25, 1, 1}, {1, 0, 1, 1}};
const Rows kU = {{0.5, 0.5}, {0.636364, 0.363636}, {0.357143, 0.642857}, {0.4, 0.6}};
const Rows kX = {{1.993506, 2.006494}, {1.793506, 2.206494}, {3.3, 4.7}};
const Rows kXc = {{3, 1}, {1, 3}, {1, 7}};
// T, its normalised form, DT and r(TE): tests/reference/community_means.py
// (the means over the OTUs with a value: q of the third community is 1, from
// OTU 1 alone). kT and kTAllN hold every trait, n as a number (the routine
// itself); the functional analysis leaves the nominal n out of T (kTn, kDT,
// kRTE: its column 0).
const Rows kT = {{0.75, 1.25, 2.5}, {0.75, 1.75, 4}, {1, 1.875, 1}};
const Rows kTAllN = {{0.514496, 0.438108, 0.518476}, {0.514496, 0.613351, 0.829561}, {0.685994, 0.657162, 0.207390}};
const Rows kTn = {{0.514496, 0, 0.518476}, {0.514496, 0, 0.829561}, {0.685994, 0, 0.207390}};
const Rows kDT = {{0, 0.311086, 0.355227}, {0.311086, 0, 0.645375}, {0.355227, 0.645375, 0}};
const Rows kDE = {{0, 1.414214, 3.162278}, {1.414214, 0, 2}, {3.162278, 2, 0}};
constexpr double kRTE = -0.066271;
constexpr double kRTEFromRawW = 0.858680;
const double kD[] = {0.625, 0.625, 0.21875};
const double kRf[] = {0.486664, 0.467662, 0.154680};
const double kFR[] = {0.138336, 0.157338, 0.064070};

// Fixture F as a data view with the settings SettingsHierarchy leaves for
// "H" (tests/fixtures/functional/F_Formda.txt holds the same data): trait
// labels b n q, types 1 2 3, states 2 2 3, communities c1..c3, E with the
// variables e1 e2 (quantitative, same units), the raw file "Fixture F B.txt".
// The general constructor holds any other data set the same way.
class Data {
 public:
  Data() : Data(kW) {}
  explicit Data(const Rows& w) {
    std::vector<std::vector<float>> b, byCommunity;
    for (const auto& row : kB) b.emplace_back(row.begin(), row.end());
    for (const auto& row : w) byCommunity.emplace_back(row.begin(), row.end());
    *this = Data(b, byCommunity, {{1, 0}, {2, 1}, {4, 1}}, std::vector<int>(std::begin(kTypes), std::end(kTypes)),
                 {1, 2, 3}, {"b", "n", "q"});
    states_ = {2, 2, 3};
  }
  // B (OTUs x traits, -999 missing), W (communities x OTUs), E (communities
  // x variables, quantitative), the OTU types, the trait types and labels;
  // communities c1.., variables e1.., states the number of distinct values.
  Data(std::vector<std::vector<float>> b, const std::vector<std::vector<float>>& wByCommunity,
       std::vector<std::vector<float>> e, std::vector<int> types, std::vector<int> traitTypes,
       std::vector<std::string> traitNames)
      : otuTypes(std::move(types)), B_(std::move(b)), E_(std::move(e)), types_(std::move(traitTypes)),
        traitNames_(std::move(traitNames)) {
    const std::size_t traits = types_.size();
    weights.assign(traits, 1);
    ranges.assign(traits, 0);
    for (std::size_t j = 0; j < traits; ++j) {
      std::vector<float> seen;
      for (const auto& row : B_)
        if (std::find(seen.begin(), seen.end(), row[j]) == seen.end()) seen.push_back(row[j]);
      states_.push_back(static_cast<int>(seen.size()));
    }
    W_.assign(B_.size(), {});
    for (std::size_t c = 0; c < wByCommunity.size(); ++c) {
      std::string name = "c";
      name += std::to_string(c + 1);
      communityNames_.push_back(std::move(name));
      for (std::size_t i = 0; i < B_.size(); ++i) W_[i].push_back(wByCommunity[c][i]);
    }
    for (std::size_t v = 0; v < (E_.empty() ? 0 : E_[0].size()); ++v) {
      std::string name = "e";
      name += std::to_string(v + 1);
      envNames_.push_back(std::move(name));
      envTypes_.push_back(3);
    }
  }

  std::vector<int> otuTypes;
  std::vector<float> weights;
  std::vector<float> ranges;
  std::vector<std::string> species;  // none unless given
  // The kind of the ecological variables, with or without a nominal one, and
  // their types (3 each unless given).
  EcosystemKind envKind = EcosystemKind::kQuantitativeSameUnits;
  bool envHasNominal = false;
  void SetEnvTypes(std::vector<int> types) { envTypes_ = std::move(types); }

  CommunityDataView View() {
    rowsB_ = test_common::RowPointers(B_);
    rowsW_ = test_common::RowPointers(W_);
    rowsE_ = test_common::RowPointers(E_);
    traitLabels_ = test_common::RowPointers(traitNames_);
    communityLabels_ = test_common::RowPointers(communityNames_);
    envLabels_ = test_common::RowPointers(envNames_);
    speciesRows_ = test_common::RowPointers(species);
    CommunityDataView d;
    d.nOTU = static_cast<int>(B_.size());
    d.nTraits = static_cast<int>(types_.size());
    d.nComm = static_cast<int>(communityNames_.size());
    d.nEnv = static_cast<int>(envNames_.size());
    d.B = rowsB_.data();
    d.W = rowsW_.data();
    d.E = rowsE_.data();
    d.traitLabels = traitLabels_.data();
    d.communityLabels = communityLabels_.data();
    d.envLabels = envLabels_.data();
    d.traitTypes = types_.data();
    d.traitStates = states_.data();
    d.traitRanges = ranges.data();
    d.traitWeights = weights.data();
    d.envTypes = std::span<int>(envTypes_);
    d.envKind = envKind;
    d.envHasNominal = envHasNominal;
    d.otuTypes = std::span<int>(otuTypes);
    d.nSpecies = static_cast<int>(species.size());
    d.species = speciesRows_.empty() ? nullptr : speciesRows_.data();
    return d;
  }

  static FunctionalSettings Settings() {
    FunctionalSettings s;
    s.approach = TraitBasedApproach::kTypeComposition;
    s.pooling = OtuPooling::kPolythetic;
    s.typeClusteringMethod = ClusteringMethod::kNone;
    s.otuResemblance = OtuResemblance::kGower;
    s.doubleAbsence = true;
    s.fuzzy = FuzzyMode::kBelonging;
    s.typesExamined = 2;
    s.iterations = 99;
    s.seed = 7;
    s.correlation = CorrelationMeasure::kMantel;
    s.communityResemblance = CommunityResemblanceOption::kEuclidean;
    s.overfitFactor = 2;
    s.sqrtRaoTraits = true;
    s.print = PrintPreferences{6, 2147483647};
    s.bealsIncludeTarget = true;
    s.twoTailed = true;
    s.reportFile = "FPrinda.txt";
    s.randomDataFile = "FRDa.txt";
    s.sessionName = "F";
    s.formattedDataFile = "FFormda.txt";
    s.rawDataFile = "Fixture F B.txt";
    return s;
  }

 private:
  std::vector<std::vector<float>> B_, W_, E_;
  std::vector<float*> rowsB_, rowsW_, rowsE_;
  std::vector<int> types_, states_, envTypes_;
  std::vector<std::string> traitNames_, communityNames_, envNames_;
  std::vector<char*> traitLabels_, communityLabels_, envLabels_, speciesRows_;
};

}  // namespace fixture_f
