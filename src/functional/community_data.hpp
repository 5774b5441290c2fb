// What the trait-based analyses (the functional analysis, the trait-subset
// ranking) see of the session's data set: a view of the arrays the session
// holds, filled by one adapter per analysis at the console edge, and the
// printing preferences their reports follow. The analyses read these arrays
// and never reallocate them; the one exception is named below (the
// phylogenetic resemblance F, which the phylogenetic blocks complete in
// place as the session has always kept it).
//
// Conventions: 0-based row-pointer matrices; -999 is missing. B is OTUs by
// traits, W is OTUs by communities (the session's layout; the analyses
// transpose it), E is communities by variables. Trait types: 1 binary,
// 2 nominal, 3 quantitative, 4 ordinal. Labels are NUL-terminated rows.
#pragma once

#include <span>

#include "base/analysis_options.hpp"

// A matrix with its extents (rows may be null: no matrix).
template <class T>
struct MatrixView {
  T** rows = nullptr;
  int nRows = 0;
  int nCols = 0;
  bool Covers(int r, int c) const { return rows != nullptr && nRows >= r && nCols >= c; }
  T** get() const { return rows; }
};

// Significant digits (sDigits) and the columns of a printed block before it
// wraps (maxColsPrint).
struct PrintPreferences {
  int digits = 6;
  int maxColumns = 2147483647;
};

// The phylogeny of the OTUs.
struct PhylogenyView {
  PhylogenyMatrixType type = PhylogenyMatrixType::kNone;  // phylogenyMatrixType
  // F (phylogenyRese), OTUs by OTUs. The phylogenetic blocks write its
  // lower triangle from its upper one, and with nominal phylogenetic
  // variables write their Gower similarity into it.
  MatrixView<double> F;
  int nVariables = 0;             // nClados
  MatrixView<float> variables;    // phylogenyData, OTUs by phylogenetic variables
  std::span<int> variableTypes;   // phylogenyVarType
  std::span<int> taxa;            // partition_OTUs_Phyl: taxon of each OTU
  int nTaxa = 0;                  // nTaxa
};

struct CommunityDataView {
  int nOTU = 0;     // tcst
  int nTraits = 0;  // nch
  int nComm = 0;    // ncsm
  int nEnv = 0;     // nenv (0 when there is no E)
  float** B = nullptr;  // csm_Float
  float** W = nullptr;  // cadat
  float** E = nullptr;  // env
  char** traitLabels = nullptr;
  char** communityLabels = nullptr;
  char** envLabels = nullptr;
  int* traitTypes = nullptr;     // chtype [nTraits]
  int* traitStates = nullptr;    // onsta [nTraits]
  float* traitRanges = nullptr;  // chrange [nTraits], as the data checks left them
  float* traitWeights = nullptr; // weight [nTraits]; 0 leaves a trait out
  std::span<int> envTypes;       // envVarType
  EcosystemKind envKind = EcosystemKind::kQuantitativeSameUnits;  // optEnvVarType
  bool envHasNominal = false;    // temEnvQual
  std::span<int> richness;       // ncst: OTUs present in each community
  std::span<int> otuTypes;       // partition_OTUs: type of each OTU (1..g)
  std::span<int> nesting;        // nestingMembershipOTUs
  int nSpecies = 0;              // nSpp
  char** species = nullptr;      // spp
  PhylogenyView phylogeny;
  // The current partition of the communities and the communities that take
  // part in group computations.
  int* communityGroups = nullptr;  // groupRel, 1-based group of each community
  char** groupLabels = nullptr;    // grLabel
  std::span<int> communitySelected;  // relSelect
};
