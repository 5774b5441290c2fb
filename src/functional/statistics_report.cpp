#include "functional/statistics_report.hpp"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "base/file_access.hpp"
#include "base/missing.hpp"
#include "base/printing.hpp"
#include "base/progress.hpp"
#include "functional/joint_permutation.hpp"
#include "functional/missing_pattern_groups.hpp"
#include "functional/permutation_test_report.hpp"
#include "functional/phylogeny_resemblance.hpp"
#include "functional/typed_otus.hpp"
#include "resemblance/partial_correlation.hpp"

namespace {

// One statistic and its probability, each "%g" or "NA".
void Stat(std::FILE* fp, const char* format, double value, double p) {
  std::fprintf(fp, format, JointStatisticText(value).c_str(), JointStatisticText(p).c_str());
}

// Whether statistic s (a position of ro, or kTraitStatistics plus one of
// roPhyl) is NA for the room its controls leave E alone (noRoom, with a
// variable of E named that varies where it has values): the line of
// FewCommunitiesOfENote says why, and no other cause applies to it.
bool NAForRoomAlone(const PermTest_FunctionalPhyl_Correl_Input& rec, int s) {
  if (!(s < kTraitStatistics ? rec.noRoom[s] : rec.noRoomPhyl[s - kTraitStatistics])) return false;
  bool named = false;
  for (const ShortVariableOfE& v : rec.shortOfE) {
    if (v.statistic != s) continue;
    if (!v.varies) return false;
    named = true;
  }
  return named;
}

// probabilities: whether an NA probability counts (not where the
// permutations allow one arrangement only, which has its own note).
// withRoom: whether a statistic NA for the room its controls leave E alone
// (NAForRoomAlone) counts.
bool AnyNotComputable(const PermTest_FunctionalPhyl_Correl_Input& rec, bool phylogeny, bool probabilities,
                      bool withRoom = true) {
  for (int s : {kRoTE, kRoXE, kRoXE_T, kRoRE, kRoXE_TR}) {
    if (!withRoom && NAForRoomAlone(rec, s)) continue;
    if (std::isnan(rec.ro[s]) || (probabilities && std::isnan(rec.prob[s]))) return true;
  }
  if (phylogeny) {
    for (int s = 0; s < kPhylStatistics; ++s) {
      if (!withRoom && NAForRoomAlone(rec, kTraitStatistics + s)) continue;
      if (std::isnan(rec.roPhyl[s]) || (probabilities && std::isnan(rec.probPhyl[s]))) return true;
    }
  }
  return false;
}

// Where the permutations of OTUs allow one arrangement only (every OTU alone
// in its group), the test has no P.
constexpr char kOneArrangementNote[] =
    "P NA: the groups within which the OTUs are permuted (the same missing traits, the nesting groups) allow one "
    "arrangement only: no OTU can move, so no probability is given.\n";

// Across the patterns of missing traits these do not restrict: what leaves
// nothing to move is the nesting groups, or OTUs identical in everything
// permuted (exchanging them changes nothing).
void OneArrangementAcrossNote(std::FILE* fp, const PermTest_FunctionalPhyl_Correl_Input& rec) {
  const bool nested = rec.restrictPermutation == 1 && !rec.weightedNullModel && rec.nesting;
  std::fputs(nested ? "P NA: the nesting groups within which the OTUs are permuted (across the patterns of missing "
                      "traits) allow one arrangement only: each OTU is alone in its group or identical to the "
                      "others of its group in every value permuted, so no OTU can move and no probability is given.\n"
                    : "P NA: every OTU is exchangeable (across the patterns of missing traits), but the OTUs are "
                      "identical in every value permuted, so no arrangement differs from the observed one and no "
                      "probability is given.\n",
             fp);
}

// The notes on the arrangements the permutations allow: no P with one (the
// joint test gives none), or the smallest P they allow when above 0.05.
void ArrangementNotes(std::FILE* fp, const PermTest_FunctionalPhyl_Correl_Input& rec, std::uint64_t lists) {
  const int iterations = rec.nIter;
  if (iterations < 1) return;
  if (lists == 1) {
    const MissingPatternGroups g = JointTestGroups(rec);
    const bool identical = !rec.weightedNullModel && PlainListArrangements(rec.nOTU, JointTestListLabels(rec, g), 2) > 1;
    if (rec.permuteAcrossPatterns) OneArrangementAcrossNote(fp, rec);
    else if (identical)
      std::fputs("P NA: the OTUs that share a group within which the OTUs are permuted (the same missing traits, the "
                 "nesting groups) are identical in every value permuted: exchanging them changes nothing, so no "
                 "probability is given.\n",
                 fp);
    else std::fputs(kOneArrangementNote, fp);
  } else if (lists > 1 && lists <= static_cast<std::uint64_t>(iterations)) {
    const double smallest = JointTestSmallestP(rec, lists);
    if (smallest > 0.05)
      std::fprintf(fp,
                   "The groups within which the OTUs are permuted allow %llu distinct arrangements: no P can be "
                   "smaller than %g, above 0.05.\n",
                   static_cast<unsigned long long>(lists), smallest);
  }
}

void PhylogeneticStatistics(std::FILE* fp, const PermTest_FunctionalPhyl_Correl_Input& rec) {
  const double* v = rec.roPhyl;
  const double* p = rec.probPhyl;
  Stat(fp, "\nPhylogenetic signal at OTU (species) level ro(BF) = \t%s\tP=\t%s", v[kRoBF], p[kRoBF]);
  std::fputs("\n\nPhylogenetically structured assembly patterns (PSAP):\n", fp);
  Stat(fp, "Correlation of PSAP to ecological variables: ro(PE)=\t%s\tP=\t%s\n", v[kRoPE], p[kRoPE]);
  Stat(fp, "Correlation of PSAP to TCAP: ro(PT)=\t%s\tP=\t%s\n", v[kRoPT], p[kRoPT]);
  Stat(fp, "Correlation of PSAP to both TCAP and TDAP: ro(PX)=\t%s\tP=\t%s\n", v[kRoPX], p[kRoPX]);
  Stat(fp, "Correlation of PSAP to TDAP: ro(PX.T)=\t%s\tP=\t%s\n", v[kRoPX_T], p[kRoPX_T]);
  Stat(fp, "Removing phylogeny from TCAP: ro(TE.P)=\t%s\tP=\t%s\n", v[kRoTE_P], p[kRoTE_P]);
  Stat(fp, "Removing phylogeny from both TCAP and TDAP: ro(XE.P)=\t%s\tP=\t%s\n", v[kRoXE_P], p[kRoXE_P]);
  Stat(fp, "Removing phylogeny from TDAP: ro(XE.TP)=\t%s\tP=\t%s\n", v[kRoXE_TP], p[kRoXE_TP]);
  Stat(fp, "Removing TCAP from phylogeny: ro(PE.T)=\t%s\tP=\t%s\n", v[kRoPE_T], p[kRoPE_T]);
  Stat(fp, "Removing TCAP and TDAP from phylogeny: ro(PE.X)=\t%s\tP=\t%s\n", v[kRoPE_X], p[kRoPE_X]);
  Stat(fp,
       "Alpha divergence (correlation between environmental variables and Rao entropy based on phylogeny): "
       "r(FE)=\t%s\tP=\t%s\n",
       v[kRoFE], p[kRoFE]);
}

void Footnotes(std::FILE* fp, bool phylogeny, bool weightedNullModel) {
  if (phylogeny) {
    std::fputs("\n(*)Probability of finding more extreme correlations involving matrices T, X and P, and vector R, "
               "under null models described in Brenvik et al. (2009) and Brenvik & Ostrel (2010).\n",
               fp);
    std::fputs("Null model involved (1) permutation among OTUs vectors in matrix B for those correlations involving "
               "matrices T and X and vector R, (2) permutation among vectors in matrix Q for those correlations "
               "involving matrix P (ro(PE), ro(PT) and ro(PE.X)), and (3) identical permutation among row vectors in "
               "both matrices U and Q, for ro(PX) and ro(PX.T). Matrix W and environmental matrix E are not "
               "permuted.\n",
               fp);
  } else {
    std::fputs("\n(*)Probability of finding more extreme correlations involving matrices T and X, and vector R, under "
               "null model described in Brenvik et al. (2009).\n",
               fp);
    std::fputs("Null model involved permutation among OTUs vectors in matrix B, keeping fixed the community matrix W "
               "and environmental matrix E.\n",
               fp);
  }
  std::fputs(weightedNullModel
                 ? "Probability of an OTU occurring in a community was weighted by its frequency in the community "
                   "set.\n"
                 : "Probability of an OTU occurring in a community was NOT weighted by its frequency in the community "
                   "set.\n",
             fp);
}

// Why statistics are NA for too few observations (MinimumObservations: 3
// plus the variables partialled out), from the observations the test took
// them over: a line for the statistics between communities and, when T
// has fewer, one for those on T, each naming the fewest partialled out
// whose minimum is not met (the statistics partialling out more are NA too).
void FewerObservationsNotes(std::FILE* fp, const PermTest_FunctionalPhyl_Correl_Input& rec, bool mantel) {
  if (rec.observations < 0) return;
  static const char* const kWhich[] = {"statistics", "partial statistics", "statistics removing two variables"};
  constexpr int kOrders = 3;
  int k = 0;
  while (k < kOrders && HasMinimumObservations(rec.observations, k)) ++k;
  if (k < kOrders)
    std::fprintf(fp, "NA for the %s: fewer than %d %s.\n", kWhich[k], MinimumObservations(k),
                 mantel ? "pairs of communities" : "communities");
  int t = 0;
  while (t < k && HasMinimumObservations(rec.observationsOfT, t)) ++t;
  if (t < k)
    std::fprintf(fp, "NA for the %s on T: fewer than %d %s.\n", kWhich[t], MinimumObservations(t),
                 mantel ? "pairs of communities with a trait of T in common" : "communities with a value of T");
}

// The statistics with E NA because of the communities E has values at
// (JointTest): a variable of E with values in no more communities than the
// components of the controls plus one, which they fit whatever its values,
// or, under RV and Procrustes, variables all with values at the same
// communities, no more than the components plus two (without controls:
// two), which leave their residuals one direction whatever their values.
// One line for the statistics that name the same variables, each statistic
// named as the report prints it, each variable with the communities it has
// values at and those the statistic needs; one that does not vary where
// it has values is said to be without spread.
void FewCommunitiesOfENote(std::FILE* fp, const PermTest_FunctionalPhyl_Correl_Input& rec, bool phylogeny,
                           char** envLabels) {
  struct Named {
    int statistic;
    const char* name;
    bool partial;
  };
  static constexpr Named kTrait[] = {{kRoTE, "r(TE)", false},      {kRoXE, "r(XE)", false},
                                     {kRoXE_T, "r(XE.T)", true},   {kRoRE, "r(RE)", false},
                                     {kRoXE_TR, "r(XE.TR)", true}};
  static constexpr Named kPhyl[] = {{kRoFE, "ro(FE)", false},     {kRoPE, "ro(PE)", false},
                                    {kRoTE_P, "ro(TE.P)", true},  {kRoXE_P, "ro(XE.P)", true},
                                    {kRoXE_TP, "ro(XE.TP)", true}, {kRoPE_T, "ro(PE.T)", true},
                                    {kRoPE_X, "ro(PE.X)", true}};
  std::vector<std::string> names, details;
  auto add = [&](int s, const char* name, bool partial) {
    if (!(s < kTraitStatistics ? rec.noRoom[s] : rec.noRoomPhyl[s - kTraitStatistics])) return;
    std::string detail;
    bool varies = false;
    for (const ShortVariableOfE& v : rec.shortOfE) {
      if (v.statistic != s) continue;
      // A label by default (a number) or none reads as the variable's.
      std::string label = envLabels && envLabels[v.variable] ? std::string(envLabels[v.variable]) : "";
      if (label.find_first_not_of("0123456789") == std::string::npos)
        label = "variable " + (label.empty() ? std::to_string(v.variable + 1) : label);
      const std::string at = std::to_string(v.communities) + (v.communities == 1 ? " community" : " communities");
      detail += detail.empty() ? "" : "; ";
      if (v.varies) {
        varies = true;
        detail += label + ": values at " + at + (partial ? ", the partial needs " : ", the statistic needs ") +
                  std::to_string(v.needs);
      } else {
        detail += label + ": values at " + at + ", without spread there";
      }
    }
    if (detail.empty())
      detail = "fewer communities with a value of E than the controls need (a variable of E with values in no more "
               "communities than the components of the controls plus one fits them whatever its values)";
    else if (varies)
      detail = std::string(partial ? "fewer communities with a value of E than the controls need ("
                                   : "fewer communities with a value of E than the statistic needs (") +
               detail + ")";
    else
      detail = "E has no spread where it has values (" + detail + ")";
    for (std::size_t k = 0; k < names.size(); ++k)
      if (details[k] == detail) {
        names[k] += std::string(", ") + name;
        return;
      }
    names.emplace_back(name);
    details.push_back(detail);
  };
  for (const Named& n : kTrait) add(n.statistic, n.name, n.partial);
  if (phylogeny)
    for (const Named& n : kPhyl) add(kTraitStatistics + n.statistic, n.name, n.partial);
  for (std::size_t k = 0; k < names.size(); ++k)
    std::fprintf(fp, "NA for %s: %s.\n", names[k].c_str(), details[k].c_str());
}

// The communities left without any OTU leave the joint test: it is given
// the rows of the others and DE, DY and DZ between them (E and DE formed
// over them alone), so that none of its statistics reads their empty
// composition.
void OverKeptCommunities(ScalingUpRun& run, JointTestInputs& in) {
  ScalingUpRun::KeptCommunities& k = run.kept;
  k = ScalingUpRun::KeptCommunities{};
  std::vector<int> kept = RemainingNumbers(run.nComm, run.emptiedCommunities);
  for (int& i : kept) --i;
  const int n = static_cast<int>(kept.size());
  auto rows = [&](double** from, std::vector<double*>& to) -> double** {
    if (!from) return nullptr;
    for (int i : kept) to.push_back(from[i]);
    return to.data();
  };
  auto between = [&](double** from, OwnedMatrix<double>& to) -> double** {
    if (!from) return nullptr;
    to = OwnedMatrix<double>(n, n);
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) to[a][b] = from[kept[a]][kept[b]];
    return to.get();
  };
  in.nComm = n;
  in.W = rows(in.W, k.W);
  in.E = rows(in.E, k.E);
  if (in.envData) {
    for (int i : kept) k.envData.push_back(in.envData[i]);
    in.envData = k.envData.data();
  }
  in.Y = rows(in.Y, k.Y);
  in.Z = rows(in.Z, k.Z);
  in.T = rows(in.T, k.T);
  in.P = rows(in.P, k.P);
  in.DE = between(in.DE, k.DE);
  in.DY = between(in.DY, k.DY);
  in.DZ = between(in.DZ, k.DZ);
}

// Each community's value "%.*g\t", "NA\t" for one left without OTUs (NaN).
void PrintDiversity(std::FILE* fp, int digits, int n, const double* v) {
  const int d = ClampDigits(digits);
  for (int i = 0; i < n; ++i) {
    if (std::isnan(v[i])) std::fputs("NA\t", fp);
    else std::fprintf(fp, "%.*g\t", d, v[i]);
  }
  std::fputc('\n', fp);
}

}  // namespace

bool RunHasPhylogeny(const ScalingUpRun& run) {
  return run.settings->includePhylogeny && run.Q.get() != nullptr && run.P.get() != nullptr && run.Rp.get() != nullptr;
}

EcosystemRule RunEcosystemRule(const ScalingUpRun& run) {
  const CommunityDataView& d = *run.data;
  return EcosystemRule{d.envKind, d.envHasNominal, run.settings->doubleAbsence};
}

void FillJointTestRecord(ScalingUpRun& run, std::FILE* rndData, PermTest_FunctionalPhyl_Correl_Input& rec) {
  const FunctionalSettings& s = *run.settings;
  const CommunityDataView& d = *run.data;
  const bool phylogeny = RunHasPhylogeny(run);
  JointTestInputs in;
  in.nTraits = run.nTraits;
  in.traitSelection = run.varyingOfT.get();
  in.nOTU = run.nOTU;
  in.nTypes = run.g;
  in.nTaxa = phylogeny ? d.phylogeny.nTaxa : 0;
  in.nEnv = run.nEnv;
  in.nComm = run.nComm;
  in.nPhylVar = phylogeny ? run.nPhylogenyAxes : 0;
  in.B = run.Bplus.get();
  in.Sb = run.S.get();
  in.SbDefinedPairs = run.SOverDefinedPairs.get();
  in.phylVar = phylogeny ? run.phylogenyScores.get() : nullptr;
  in.Sf = phylogeny ? d.phylogeny.F.get() : nullptr;
  in.E = run.Ed.get();
  in.U = s.fuzzy == FuzzyMode::kBelonging ? run.U.get() : run.C.get();
  in.Q = phylogeny ? run.Q.get() : nullptr;
  in.P = phylogeny ? run.P.get() : nullptr;
  in.W = run.W.get();
  in.DE = run.DE.get();
  in.DY = run.DY.get();
  in.DZ = run.DZ.get();
  in.Y = run.Y.get();
  in.Z = run.Z.get();
  in.envData = d.E;
  in.envTypes = d.envTypes.data();
  in.envRule = RunEcosystemRule(run);
  in.T = run.T.get();
  in.nesting = static_cast<int>(d.nesting.size()) >= run.nOTU ? d.nesting.data() : nullptr;
  in.emptyCommunitiesWithoutT = run.otusLeftOut > 0;
  in.otuNumbers = run.originalOtus.empty() ? nullptr : run.originalOtus.data();
  in.rndDataFile = rndData;
  if (!run.emptiedCommunities.empty()) OverKeptCommunities(run, in);
  JointTestOptions o;
  o.iterations = s.iterations;
  o.communityResemblance = s.communityResemblance;
  o.correlation = s.correlation;
  o.overfitFactor = s.overfitFactor;
  o.saveIntermediate = s.saveRandomData;
  o.weightedNullModel = s.weightedNullModel;
  o.phylogeny = phylogeny;
  o.SfIsDissimilarity = PhylogenyHoldsDissimilarities(d.phylogeny.type);
  o.sqrtRaoTraits = s.sqrtRaoTraits;
  o.sqrtRaoPhyl = s.sqrtRaoPhylogeny;
  o.restriction = s.restriction;
  o.missingPermutation = s.missingPermutation;
  o.keepOutputs = false;
  o.twoTailed = s.twoTailed;
  rec = JointTestRecord(in, o);
}

void WriteJointStatistics(std::FILE* fp, const ScalingUpRun& run, const PermTest_FunctionalPhyl_Correl_Input& rec) {
  const FunctionalSettings& s = *run.settings;
  const bool phylogeny = rec.phylogeny;
  switch (OptionCode(s.correlation)) {
    case 1:
      std::fputs("\nThe statistics shown below are matrix (Mantel) correlations.\n", fp);
      break;
    case 2:
      std::fputs("\nThe statistics shown below are Procrustes correlations (traceW).\n", fp);
      break;
    case 3:
      std::fputs("\nThe statistics shown below are RV coefficients (Dalquen 1973).\n", fp);
      break;
    default:
      break;
  }
  std::fputs("\nStatistics and probabilities*:\n", fp);
  Stat(fp, "Convergence (TCAP): r(TE)=\t%s\tP=\t%s\n", rec.ro[kRoTE], rec.prob[kRoTE]);
  // Every arrangement leaves X as it is (each OTU its own type, or every
  // OTU that moves alike in U): no P. A T without a varying trait removes
  // nothing, so r(XE.T) is then r(XE) in every arrangement too.
  const bool xUnchanged = JointTestListsUpToIterations(rec) > 1 && JointTestListsLeaveXUnchanged(rec);
  const bool xtUnchanged = xUnchanged && !run.traitsOfTVary;
  Stat(fp, "Both TCAP and Divergence (TDAP): r(XE)=\t%s\tP=\t%s\n", rec.ro[kRoXE],
       xUnchanged ? std::nan("") : rec.prob[kRoXE]);
  Stat(fp, "TDAP: r(XE.T)=\t%s\tP=\t%s\n", rec.ro[kRoXE_T], xtUnchanged ? std::nan("") : rec.prob[kRoXE_T]);
  Stat(fp, "Alpha divergence (correlation between environmental variables and Rao entropy): r(RE)=\t%s\tP=\t%s\n",
       rec.ro[kRoRE], rec.prob[kRoRE]);
  Stat(fp, "Beta divergence: r(XE.TR)=\t%s\tP=\t%s\n", rec.ro[kRoXE_TR], rec.prob[kRoXE_TR]);

  std::fprintf(fp, "\nNumber of iterations for permutation tests: %d\n", s.iterations);
  std::fprintf(fp, "Random generator seed: %u\n", static_cast<unsigned>(s.seed));
  PrintPermutationRule(fp, rec);
  if (s.correlation == CorrelationMeasure::kMantel) {
    std::fputs(s.twoTailed ? "Permutation tests generated TWO-tailed p-values based on Mantel correlations.\n"
                                   : "Permutation tests generated ONE-tailed p-values based on Mantel correlations, "
                                     "except for partial correlations, which are always two-tailed tests.\n",
               fp);
  }
  std::fprintf(fp,
               s.fuzzy == FuzzyMode::kBelonging ? "\nNumber of fuzzy types:\t%d\nTraits:\t"
                                                : "\nNumber of crisp types:\t%d\nTraits:\t",
               run.g);
  for (int j = 0; j < run.nTraits; ++j) {
    if (run.selected[j] == 1) std::fprintf(fp, "%-2s\t", run.data->traitLabels[j]);
  }
  std::fputs("\nNumber of OTUs in each type:\t", fp);
  for (int t = 0; t < run.g; ++t) std::fprintf(fp, "%d\t", run.members[t]);
  std::fputs("\n", fp);

  if (phylogeny) PhylogeneticStatistics(fp, rec);
  Footnotes(fp, phylogeny, s.weightedNullModel);
  const std::uint64_t lists = JointTestListsUpToIterations(rec);
  ArrangementNotes(fp, rec, lists);
  if (xUnchanged) {
    std::fputs(xtUnchanged ? "P NA for r(XE) and r(XE.T) (T, without a trait that varies, removes nothing): "
                           : "P NA for r(XE): ",
               fp);
    std::fputs("the permutations of OTUs leave X unchanged up to the order of its columns (each OTU that moves is its "
               "own type, or belongs to the types as those it can take the place of), so no probability is given.\n",
               fp);
  }
  if (!AnyNotComputable(rec, phylogeny, lists != 1)) return;
  // The line of every NA but those the communities of E alone explain.
  if (AnyNotComputable(rec, phylogeny, lists != 1, false)) std::fputs(kJointNotComputableNote, fp);
  FewerObservationsNotes(fp, rec, s.correlation == CorrelationMeasure::kMantel);
  FewCommunitiesOfENote(fp, rec, phylogeny, run.data->envLabels);
}

void WriteDiversitySections(std::FILE* fp, const ScalingUpRun& run) {
  const FunctionalSettings& s = *run.settings;
  const int nC = run.nComm, digits = s.print.digits;
  std::fputs("\n\nFUNCTIONAL DIVERSITY", fp);
  std::fputs("\nGini-Simpson index (D) within each community (equivalent to Rao quadratic entropy with null, crisp, "
             "similarities):\n",
             fp);
  PrintDiversity(fp, digits, nC, run.D.get());
  std::fputs(s.sqrtRaoTraits
                 ? "\nRao quadratic entropy within each community, considering trait dissimilarities "
                   "[D=sqrt(1-GowerIndex)] between OTUs (Rf):\n"
                 : "\nRao quadratic entropy within each community, considering trait dissimilarities [D=1-GowerIndex] "
                   "between OTUs (Rf):\n",
             fp);
  PrintDiversity(fp, digits, nC, run.Rf.get());
  std::fputs("\nFunctional redundancy in each community (FR = D-Rf):\n", fp);
  PrintDiversity(fp, digits, nC, run.FR.get());
  if (!RunHasPhylogeny(run) || !run.PR.get()) return;

  std::fputs("\n\nPHYLOGENETIC DIVERSITY", fp);
  if (!PhylogenyHoldsDissimilarities(run.data->phylogeny.type)) {
    std::fputs(s.sqrtRaoPhylogeny
                   ? "\nRao quadratic entropy (Rp) within each community, considering phylogenetic dissimilarities "
                     "obtained by transformation of input similarities [D= sqrt(1-S)] between OTUs:\n"
                   : "\nRao quadratic entropy (Rp) within each community, considering phylogenetic dissimilarities "
                     "obtained by transformation of input similarities [D= 1-S] between OTUs:\n",
               fp);
  } else {
    std::fputs("\nRao quadratic entropy (Rp) within each community, considering phylogenetic dissimilarities between "
               "OTUs:\n",
               fp);
  }
  PrintDiversity(fp, digits, nC, run.Rp.get());
  std::fputs("\nPhylogenetic redundancy in each community (PR = D-Rp):\n", fp);
  PrintDiversity(fp, digits, nC, run.PR.get());
}

void JointTestAndDiversityReport(ScalingUpRun& run) {
  HandleEventInfoWhere("JointTestAndDiversityReport");
  std::FILE* fp = run.report;
  if (!fp) return;
  // Replaced with the report when the run ends (PFTs_ScalingUp).
  run.randomData.emplace(run.settings->folder + run.settings->randomDataFile);
  const std::time_t time0 = std::time(nullptr);
  PermTest_FunctionalPhyl_Correl_Input rec;
  FillJointTestRecord(run, run.randomData->fp(), rec);
  PermTest_FunctionalPhyl_Correl(&rec);
  WriteJointStatistics(fp, run, rec);
  std::fprintf(fp, "Elapsed time for the test(s): %g seconds\n", std::difftime(std::time(nullptr), time0));
  run.randomData->Flush();
  WriteDiversitySections(fp, run);
}
