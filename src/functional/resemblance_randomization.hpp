// The randomization test of the nominal resemblances between communities:
// for every level of the trait hierarchy and every pair of communities, the
// observed resemblance of their type-by-community tables is counted against
// the resemblances of niter - 1 random data sets made by a null model of
// groups/null_models.hpp (random composition, random taxon, random community
// location, or composition and location combined).
//
// Conventions: W is OTUs by communities (the session's layout), 0-based;
// resemblance matrices are ncsm x ncsm, the observed value of the pair i < j
// in [i][j] (rounded to six decimals), its probability in [j][i]. The
// observed data are the first of the niter data sets: every count starts at
// 1 and a probability is count / niter. The correlation (rese_opt 5) is an
// upper-tail test (random values at least the observed one); every other
// function a lower-tail test (random values at most the observed one), both
// judged on values rounded to six decimals. The analysis works on copies:
// the view's arrays are left as they are.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/analysis_options.hpp"
#include "base/arrays.hpp"
#include "functional/community_data.hpp"
#include "functional/community_resemblance_procedures.hpp"
#include "functional/nominal_resemblance.hpp"
#include "functional/trait_hierarchy.hpp"
#include "groups/null_models.hpp"

struct ResemblanceRandomizationSettings {
  NullModel nullModel = NullModel::kRandomLocation;  // empir_opt (random partition: no random data sets)
  bool keepRichness = true;     // keepRichness
  bool keepReleveTotal = true;  // keepReleveTotal
  int niter = 1;                // data sets, the observed one included
  bool seedFromClock = false;   // seedOpt 1
  unsigned seed = 0;            // rseed
  NullDistributions distributions = NullDistributions::kNone;  // doDistrib: of the pairs' nominal resemblances
  bool meansAndDeviations = false;  // doMeanStOpt 1
  bool allPairs = true;         // adjacentRelOpt 1; otherwise the pairs (i, i + windowStep)
  int windowStep = 1;           // SMWSize
  // rese_opt, fuzzy, fuzziness, isHierarchical (fuzzy.hierarchical),
  // countDoubleAbsence, poolCSTopt.
  NominalReseSettings resemblance;
  enum DataPartition part = DataPartition::kMixed;  // part
  bool saveRandomData = false;  // saveRndData 'y'
  // whatRndCh: 1 for each trait, in the order of priority, whose states the
  // random taxon model exchanges; chDependency.
  std::vector<int> randomizedTraits;
  int dependency = 0;
  PrintPreferences print;       // sDigits, maxColsPrint
};

// Files (full names): the report (appended), the probability file, the
// frequency-distribution file and the random-data file (written afresh, each
// when named and called for).
struct ResemblanceRandomizationFiles {
  std::string report, probabilities, distributions, randomData;
};

// The type-by-community tables of every level in use, written to the
// random-data file (the contingency-table printer of the functional
// analysis); none: the tables are left out.
struct ResemblanceRandomizationSeams {
  std::function<void(std::FILE*, TraitHierarchy&, int levels)> printTables;
};

struct ResemblanceRandomizationResult {
  unsigned seed = 0;
  int units = 0;  // nUnits: communities, or windows of windowStep communities
  // Per level in use, ncsm x ncsm: the rounded observed resemblances above
  // the diagonal, their probabilities below it (all 0 with null model 3).
  std::vector<OwnedMatrix<double>> rese;
  // Null models 1 and 5: the law of the random compositions and the dead
  // ends met by the placement in all the random sets.
  CompositionLaw compositionLaw = CompositionLaw::kUndecided;
  long compositionRestarts = 0;
};

// The analysis. codes: the state codes of the OTUs and the order of priority
// of the traits. The presences of a community are its positive values of W
// (data.richness is not read). A file that cannot be written raises code 4
// after fopenck's message, a failed write code 3; the report and the
// probability, distribution and random-data files replace their old files
// only together, when the test has ended well.
ResemblanceRandomizationResult Randomization(const ResemblanceRandomizationSettings& settings,
                                             const CommunityDataView& data, const HierarchyCodesView& codes,
                                             const ResemblanceRandomizationFiles& files,
                                             const ResemblanceRandomizationSeams& seams = {});
