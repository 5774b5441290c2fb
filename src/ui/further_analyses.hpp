// What the handlers of the community-structures and environmental-structures
// menus share, owned by neither menu: the table of the further analyses the
// handlers call, and which resemblance options those analyses accept.
#pragma once

#include <functional>

// rese_opt / reseCstOpt not one of the two cross-product functions (IsCrossProduct).
bool ReseNotCrossProduct(int option);

// The analyses behind O, U, N (and the environmental O, U) and the dynamics
// menu, as the handlers reach them (every entry filled; tests replace single
// entries to watch the calls). The routines work on
// the session state the handler has prepared (rese, the file names).
struct FurtherAnalyses {
  std::function<void()> ordination;       // Ordination
  std::function<void()> cluster;          // Cluster
  std::function<bool()> concentration;    // ConcentrationAn: false when it refused the table
  std::function<void()> envOrdination;    // OrdinationEnv
  std::function<void()> envCluster;       // EnvCluster
  // The community dynamics menu.
  std::function<void()> complexity;       // J IFComplexity
  std::function<void()> velocity;         // V IFVelocity
  std::function<void()> complexityVelocity;  // R IFComplexityVelocity
  std::function<void()> profileDynamics;  // P IFProfileDynamics
  std::function<void()> markov;           // M Markov
  std::function<void()> interpolation;    // I IFInterpolation
};
// The analyses of this build.
FurtherAnalyses DefaultFurtherAnalyses();
