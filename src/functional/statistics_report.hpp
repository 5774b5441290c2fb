// The last step of the functional analysis: the joint permutation test run on
// the matrices PFTs_ScalingUp has built, then the statistics with their
// probabilities, the null-model footnotes and the sections "FUNCTIONAL
// DIVERSITY" and "PHYLOGENETIC DIVERSITY" of the report.
//
// Conventions
// - The random-data file (whichRndData) is created on every run, and filled
//   by the test only when saveRndData is 'y'; a write that failed ends with
//   recovery code 3 when it is closed, an open failure with exit status 1.
// - The report shows five of the eleven trait statistics, in the order
//   r(TE), r(XE), r(XE.T), r(RE), r(XE.TR), and with a phylogeny all eleven
//   phylogenetic ones; values and probabilities "%g", "NA" when not
//   computable, and then one note after the null-model lines, followed by a
//   line for each kind of statistic left without the observations it needs
//   (3 pairs, or communities, plus the variables partialled out; on T those
//   with a value of T).
// - The communities left without any OTU (run.emptiedCommunities) are not
//   given to the test: it runs over the others, with DE, DY and DZ between
//   them (E and DE formed over them alone). With OTUs left out the
//   random-data file gives each arrangement in the OTUs' original numbers.
// - With a similarity phylogeny (type 1) the Rp heading names the
//   dissimilarity the entropy used: sqrt(1-S) or 1-S by sqrtDissimOpt_RaoPhyl.
// - The phylogenetic statistics and the phylogenetic diversity appear only
//   when the phylogenetic block has run (run.Q and run.Rp exist).
#pragma once

#include <cstdio>

#include "functional/permutation_test_record.hpp"
#include "functional/scaling_up_run.hpp"

// Fills the test record (JointTestRecord) from the run, its settings and its
// data view (the record points into the run and the view, and into
// run.kept when some community is left without OTUs; keepOutputs false).
void FillJointTestRecord(ScalingUpRun& run, std::FILE* rndData, PermTest_FunctionalPhyl_Correl_Input& rec);

// True when the run carries the phylogenetic block.
bool RunHasPhylogeny(const ScalingUpRun& run);
// The rule E and DE of the run are formed by from its data (their kind, a
// nominal variable among them, the double-absence option).
EcosystemRule RunEcosystemRule(const ScalingUpRun& run);

// The statistics heading, the statistics and probabilities, the iterations,
// seed, permutation and tails lines, the types, the phylogenetic statistics,
// the footnotes and, when one of the statistics shown is NA, the note.
void WriteJointStatistics(std::FILE* fp, const ScalingUpRun& run, const PermTest_FunctionalPhyl_Correl_Input& rec);

// "FUNCTIONAL DIVERSITY" (D, Rf, FR) and, with a phylogeny, "PHYLOGENETIC
// DIVERSITY" (Rp, PR): a value per community, "NA" for a NaN (a community
// left without OTUs has none).
void WriteDiversitySections(std::FILE* fp, const ScalingUpRun& run);

// The whole step: file opened, record filled, test run, statistics written,
// elapsed time written, file closed, diversity sections written.
void JointTestAndDiversityReport(ScalingUpRun& run);
