/*
 * Wraps each analysis routine in a lambda to fill the FurtherAnalyses table that the handlers
 * call, and tests resemblance options against the cross-product functions.
 */
#include "ui/further_analyses.hpp"

#include "base/analysis_options.hpp"
#include "ui/cluster_analysis.hpp"
#include "ui/dynamics_adapters.hpp"
#include "ui/ordination.hpp"

bool ReseNotCrossProduct(int option) { return !IsCrossProduct(static_cast<CommunityResemblanceOption>(option)); }

FurtherAnalyses DefaultFurtherAnalyses() {
  FurtherAnalyses a;
  a.ordination = [] { Ordination(); };
  a.cluster = [] { Cluster(); };
  // The only entry that passes its routine's result back.
  a.concentration = [] { return ConcentrationAn(); };
  a.envOrdination = [] { OrdinationEnv(); };
  a.envCluster = [] { EnvCluster(); };
  a.complexity = [] { IFComplexity(); };
  a.velocity = [] { IFVelocity(); };
  a.complexityVelocity = [] { IFComplexityVelocity(); };
  a.profileDynamics = [] { IFProfileDynamics(); };
  a.markov = [] { Markov(); };
  a.interpolation = [] { IFInterpolation(); };
  return a;
}
