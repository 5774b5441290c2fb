// The functional analysis (trait-based scaling-up from OTUs to communities):
// PFTs_ScalingUp takes its settings (FunctionalSettings, as SettingsHierarchy
// leaves them) and a view of the session's data set, and writes its report
// to settings.reportFile (appended with settings.appendReport). It writes no
// session state: the console adapter (ui/analysis_inputs.hpp) fills the
// settings and the view and records what the run implies for the session.
//
// Order of the run: forced settings and names; the ecosystem resemblance DE;
// the generator seeded with rseed; working copies; trait ranges; the report
// opened and its header written; the composition matrices (W1 unit-summed
// rows, W unit-summed only with optUnitTotalAdjust2, Y and Z by Beals
// smoothing, DY and DZ, the Gini-Simpson index D); the phylogenetic block
// (functional/phylogenetic_block.hpp); the traits of weight > 0 and their
// partial Gower array; E and DE reported; T (always from unit-summed rows)
// and its normalised form; DT; the OTU similarity S; the types: belonging C
// and U, X = W U, Xc = W C, the Rao entropy Rf and FR = D - Rf, the type
// report up to the pooled matrix X; the joint test, statistics and diversity
// report (functional/statistics_report.hpp); the report and the random-data
// file complete, then renamed over the old ones (base/safe_writer.hpp: the
// report, appended or not, and the random-data file each replace the old file
// only when the run ends well; a file that cannot be opened ends with
// recovery code 4, a failed write with code 3, the old files whole).
//
// Conventions: 0-based row-pointer matrices; W is communities by OTUs (the
// transpose of cadat); -999 is missing. Resemblance matrices between
// communities hold their upper triangle (and diagonal) and are printed as a
// lower half. S holds its upper triangle and diagonal; its lower triangle is
// 0 until the belonging routine mirrors it.
#pragma once

#include <functional>

#include "functional/community_data.hpp"
#include "functional/phylogenetic_block.hpp"
#include "functional/scaling_up_run.hpp"
#include "functional/statistics_report.hpp"

// The steps the run calls (a test may give others to see what the run has
// built; an empty step does nothing). The defaults are the steps themselves.
using ScalingUpStep = std::function<void(ScalingUpRun&)>;
struct ScalingUpSeams {
  // After the composition matrices, when includePhylogeny is set.
  ScalingUpStep phylogeneticBlock = PhylogeneticBlock;
  // After the type report, when there are at least two OTUs and two types.
  ScalingUpStep jointTestAndDiversity = JointTestAndDiversityReport;
};

// What a run tells the user besides its report.
struct ScalingUpOutcome {
  // Why the run ended before the type composition and the statistics (no
  // OTU with a value of the selected traits, fewer than two OTUs, every OTU
  // in one type; also the last line of the report);
  // null when it did not.
  const char* stoppedBecause = nullptr;
};

// Texts of a run that ends before the statistics.
inline constexpr char kScalingUpOneOTU[] =
    "There is only one OTU: no type composition and no statistic are computed (they need at least two OTUs in "
    "two types).";
inline constexpr char kScalingUpNoOTU[] =
    "No OTU has a value of the selected traits: no type composition and no statistic are computed (they need at "
    "least two OTUs in two types).";
inline constexpr char kScalingUpOneType[] =
    "All OTUs belong to one type: no type composition and no statistic are computed (they need at least two "
    "types).";

ScalingUpOutcome PFTs_ScalingUp(const FunctionalSettings& settings, const CommunityDataView& data,
                                const ScalingUpSeams& seams = ScalingUpSeams{});
