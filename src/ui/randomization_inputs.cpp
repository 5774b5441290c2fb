#include "ui/randomization_inputs.hpp"

#include <string>
#include <vector>

#include "functional/resemblance_randomization.hpp"
#include "groups/sef_randomization.hpp"
#include "session/globals.hpp"
#include "ui/analysis_inputs.hpp"

namespace {

std::string Named(const std::string& name) { return name.empty() ? name : volumeName + name; }

}  // namespace

void Randomization() {
  ResemblanceRandomizationSettings s;
  s.nullModel = empir_opt;
  s.keepRichness = keepRichness;
  s.keepReleveTotal = keepReleveTotal;
  s.niter = niter;
  s.seedFromClock = seedOpt == 1;
  s.seed = rseed;
  s.distributions = doDistrib;
  s.meansAndDeviations = doMeanStOpt == 1;
  s.allPairs = adjacentRelOpt == 1;
  s.windowStep = SMWSize;
  s.resemblance.option = static_cast<CommunityResemblanceOption>(rese_opt);
  s.resemblance.fuzzy = FuzzySettings{static_cast<FuzzyMode>(fuzzy), fuzziness, isHierarchical == 1,
                                      countDoubleAbsence};
  s.resemblance.pooling = static_cast<OtuPooling>(poolCSTopt);
  s.part = static_cast<enum DataPartition>(part);
  s.saveRandomData = saveRndData == 'y';
  if (whatRndCh.get()) s.randomizedTraits.assign(whatRndCh.get(), whatRndCh.get() + whatRndCh.size());
  s.randomizedTraits.resize(static_cast<std::size_t>(nch > 0 ? nch : 0), 0);
  s.dependency = chDependency;
  s.print = SessionPrintPreferences();
  const ResemblanceRandomizationFiles files{Named(whichPrinda), empir_opt == 3 ? "" : Named(whichProbN),
                                            doDistrib > 0 ? Named(whichRnd) : "",
                                            saveRndData == 'y' ? Named(whichRndData) : ""};
  const HierarchyCodesView codes{csm.get(), nchor.get(), {}};
  const ResemblanceRandomizationResult r = Randomization(s, SessionDataView(), codes, files);
  rseed = r.seed;
  for (int l = 0; l < static_cast<int>(r.rese.size()) && l < rese.extent1(); ++l)
    for (int i = 0; i < ncsm && i < rese.extent2(); ++i)
      for (int j = 0; j < ncsm && j < rese.extent3(); ++j)
        if (i != j) rese[l][i][j] = r.rese[l][i][j];
}

void RandomizationSEF() {
  SefRandomizationSettings s;
  s.sef.function = static_cast<StructureFunction>(cohe);
  s.sef.groupMethod = static_cast<GroupDissimilarityMethod>(groupDissMeth);
  s.sef.correlations = rese_opt == 5 && reseTypeEv != 3;
  s.nullModel = empir_opt;
  s.niter = niter;
  s.seedFromClock = seedOpt == 1;
  s.seed = rseed;
  s.distributions = doDistrib == 2;
  s.allPairs = adjacentRelOpt == 1;
  s.windowStep = SMWSize;
  s.saveRandomData = saveRndData == 'y';
  s.hierarchical = isHierarchical == 1;
  s.pooling = static_cast<OtuPooling>(poolCSTopt);
  s.ecosystem = EcosystemRule{static_cast<EcosystemKind>(optEnvVarType), temEnvQual != 0, countDoubleAbsence, false};
  s.keepRichness = keepRichness;
  s.keepReleveTotal = keepReleveTotal;
  for (int t = 0; t < nch && whatRndCh.get() && t < whatRndCh.size(); ++t)
    if (whatRndCh[t] == 1 && chLabel.get() && nchor.get()) s.randomizedTraits.emplace_back(chLabel[nchor[t] - 1]);

  SefRandomizationData d;
  d.nlev = nlev;
  d.ncsm = ncsm;
  d.nenv = env.get() ? nenv : 0;
  d.rese = rese.get();
  d.env = env.get();
  d.envTypes = envVarType.get();
  d.nGroups = nGroups;
  d.groups = groupRel;
  d.selection = relSelect.get();
  for (int g = 0; g < nGroups && grLabel; ++g) d.groupLabels.emplace_back(grLabel[g]);
  const bool probabilities = adjacentRelOpt == 1 && (cohe == 1 || cohe == 3 || cohe == 4);
  const SefRandomizationFiles files{Named(whichPrinda), probabilities ? Named(whichProbRo) : "",
                                    doDistrib > 0 ? Named(whichRnd) : "",
                                    saveRndData == 'y' ? Named(whichRndData) : ""};
  rseed = RandomizationSEF(s, d, files, sDigits, maxColsPrint).seed;
}
