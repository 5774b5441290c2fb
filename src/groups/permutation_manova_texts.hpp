// The texts of the permutation analysis of variance reports, each English text
// beside its Portuguese twin (a few stay English in both languages, as the
// reports have always written them).
#pragma once

enum ManovaTextId : int {
  kMtTitle,
  kMtIntermediate,
  kMtRandomOrder,
  kMtElapsed,
  kMtIterations,
  kMtIterationsShort,
  kMtSeed,
  kMtPartition,
  kMtUnits,
  kMtFactorHeading,
  kMtGroups,
  kMtGroupsChoice,
  kMtContrastOrder,
  kMtPermutedData,
  kMtResiduals2,
  kMtResiduals1,
  kMtRawData,
  kMtRestrictions,
  kMtNone,
  kMtBundles,
  kMtNesting,
  kMtUnitsThenBundles,
  kMtBundlesInNesting,
  kMtSynchronized,
  kMtCombined1,
  kMtCombined2,
  kMtCombined3,
  kMtCombined4,
  kMtBalancedUnequal,
  kMtBalancedAlways,
  kMtSource,
  kMtSumOfSquares,
  kMtFactorLine,
  kMtFactorLineF,
  kMtBetween,
  kMtContrasts,
  kMtMissingCombinations,
  kMtOtherInteractions,
  kMtWithin,
  kMtTotal,
  kMtMeanVectors,
  kMtMeanVectorsChoice,
  kMtGroupLine,
  kMtPairHeading,
  kMtPairGroupLine,
  kMtIntermediateTitle,
  kMtAllFactors,
  kMtRandomPermutations,
  kMtStatistic1,
  kMtStatistic2,
  kMtStatistic3,
  kMtStatistic4,
  kMtTextCount
};

struct ManovaText {
  const char* english;
  const char* portuguese;
};

extern const ManovaText kManovaTexts[kMtTextCount];
