/*
 * Applies a DerivationPlan to the session arrays. It checks the plan's index lists and groups,
 * cuts every loaded array down to the listed traits, OTUs, communities and variables, in list
 * order, and can drop OTUs absent from every community. It then optionally turns the kept
 * communities into group pools, into changes within units of two, or into moving windows, writes
 * the formatted data file and warns about empty communities. Everything runs on the session
 * globals. The order matters: the plan is checked before anything changes, and groups and windows
 * index the communities as they stand after the cut.
 */
#include "session/derivation.hpp"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "numeric/pooling.hpp"
#include "session/coded_data_checks.hpp"
#include "session/data_checks.hpp"
#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/raw_data_import.hpp"

namespace {

// CheckData's bound: an OTU whose W values are all at most this is absent.
void CheckIndices(const std::vector<int>& list, int n, const char* what, bool mayBeEmpty) {
  // Rejects an empty list unless it may be empty, any index outside 0..n-1 and any repeated index,
  // so the Pick helpers below can index the old arrays without further checks.
  if (list.empty() && !mayBeEmpty) throw std::invalid_argument(std::string("no ") + what + " kept");
  std::vector<char> seen(static_cast<std::size_t>(n > 0 ? n : 0), 0);
  for (int i : list) {
    if (i < 0 || i >= n) throw std::invalid_argument(std::string(what) + " index outside the data");
    if (seen[static_cast<std::size_t>(i)]) throw std::invalid_argument(std::string(what) + " index repeated");
    seen[static_cast<std::size_t>(i)] = 1;
  }
}

// True when some listed variable has type 2, the type the error messages of CheckDerivationPlan
// treat as nominal.
bool HasNominal(const std::vector<int>& variables) {
  for (int k : variables)
    if (envVarType[k] == 2) return true;
  return false;
}

// n is the number of kept communities: groupOf gives each of them a group from 1 to nGroups. Every
// group needs at least one member; for kChange, every group needs exactly two, one unit holding
// one pair.
void CheckGroups(const DerivationPlan& plan, int n) {
  if (plan.nGroups < 1 || static_cast<int>(plan.groupOf.size()) != n ||
      static_cast<int>(plan.groupLabels.size()) != plan.nGroups)
    throw std::invalid_argument("groups do not fit the communities");
  std::vector<int> members(static_cast<std::size_t>(plan.nGroups), 0);
  for (int g : plan.groupOf) {
    if (g < 1 || g > plan.nGroups) throw std::invalid_argument("group label outside 1..nGroups");
    ++members[static_cast<std::size_t>(g - 1)];
  }
  for (int m : members) {
    if (m == 0) throw std::invalid_argument("a group without communities");
    if (plan.option == CommunityChange::kChange && m != 2)
      throw std::invalid_argument("a unit without two communities");
  }
}

// Replaces a label matrix by the listed labels of the old one.
OwnedMatrix<char> PickLabels(const OwnedMatrix<char>& old, const std::vector<int>& list) {
  OwnedMatrix<char> labels = MakeLabels(static_cast<int>(list.size()), kLabelLength);
  for (std::size_t i = 0; i < list.size(); ++i) SetLabel(labels, static_cast<int>(i), old[list[i]]);
  return labels;
}

// The new vector follows the order of the list, so a list {2, 0} gives {old[2], old[0]}.
template <class T>
OwnedVector<T> PickVector(const OwnedVector<T>& old, const std::vector<int>& list) {
  OwnedVector<T> v(static_cast<int>(list.size()));
  for (std::size_t i = 0; i < list.size(); ++i) v[static_cast<int>(i)] = old[list[i]];
  return v;
}

// Entry (i, j) is old[rows[i]][cols[j]], so rows and columns are reordered as the lists are.
template <class T>
OwnedMatrix<T> PickMatrix(T** old, const std::vector<int>& rows, const std::vector<int>& cols) {
  OwnedMatrix<T> m(static_cast<int>(rows.size()), static_cast<int>(cols.size()));
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = 0; j < cols.size(); ++j) m[static_cast<int>(i)][static_cast<int>(j)] = old[rows[i]][cols[j]];
  return m;
}

// The identity list 0..n-1; empty when n is 0 or negative.
std::vector<int> AllOf(int n) {
  std::vector<int> v(static_cast<std::size_t>(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i;
  return v;
}

// Step 7: the kind flags of the kept variables.
void SetKindOfKeptVariables() {
  // Only for optEnvVarType 5 are the kind flags recounted over the kept variables. When fewer than
  // two kinds remain, UnmixedKind picks the option for them.
  if (optEnvVarType == 5) {
    temEnvBin = temEnvQual = temEnvQuant = 0;
    for (int k = 0; k < nenv; ++k) {
      if (envVarType[k] == 1) temEnvBin = 1;
      if (envVarType[k] == 2) temEnvQual = 1;
      if (envVarType[k] == 3) temEnvQuant = 1;
    }
    if (temEnvBin + temEnvQual + temEnvQuant < 2) {
      const EnvironmentKinds kinds{temEnvBin != 0, temEnvQual != 0, temEnvQuant != 0};
      optEnvVarType = UnmixedKind(kinds, optEnvVarType);
    }
  }
  // A single kept variable under option 2 is switched to option 1.
  if (nenv == 1 && optEnvVarType == 2) optEnvVarType = 1;
}

// The code strings of the kept OTUs with the pairs of the kept traits, in
// rows with the room of an import (10 nch + 11 characters).
OwnedMatrix<char> PickCodes(const std::vector<int>& otus, const std::vector<int>& traits) {
  // Trait j of a row sits at characters 2j and 2j+1. For example, 3 kept traits fill characters
  // 0..5 of rows 41 characters wide.
  OwnedMatrix<char> codes(static_cast<int>(otus.size()), 10 * static_cast<int>(traits.size()) + 11);
  for (std::size_t i = 0; i < otus.size(); ++i)
    for (std::size_t j = 0; j < traits.size(); ++j) {
      codes[static_cast<int>(i)][2 * j] = csm[otus[i]][2 * static_cast<std::size_t>(traits[j])];
      codes[static_cast<int>(i)][2 * j + 1] = csm[otus[i]][2 * static_cast<std::size_t>(traits[j]) + 1];
    }
  return codes;
}

// The first hierarchy level's type of each kept OTU.
OwnedMatrix<int> PickFirstLevel(const std::vector<int>& otus) {
  // Only row 0 of cstTrack is carried over. Kept OTUs whose index lies beyond its columns, or all
  // OTUs when it has no rows, keep the entries the new matrix was built with.
  OwnedMatrix<int> track(1, static_cast<int>(otus.size()));
  if (cstTrack.rows() >= 1)
    for (std::size_t i = 0; i < otus.size(); ++i)
      if (otus[i] < cstTrack.cols()) track[0][static_cast<int>(i)] = cstTrack[0][otus[i]];
  return track;
}

// Step 8: the kept data replace the loaded arrays.
void CutData(const DerivationPlan& plan) {
  // Every species column is kept; only OTU rows and community columns of the species maps are cut.
  const std::vector<int> allSpecies = AllOf(nSpp);
  if (plan.coded) {
    csm = PickCodes(plan.otus, plan.traits);
    cstTrack = PickFirstLevel(plan.otus);
  } else {
    csm_Float = PickMatrix(csm_Float.get(), plan.otus, plan.traits);
    cstTrack.reset();
  }
  cadat = PickMatrix(cadat.get(), plan.otus, plan.communities);
  if (nSpp > 0) {
    cstSppMap = PickMatrix(cstSppMap.get(), plan.otus, allSpecies);
    sppRelMap = PickMatrix(sppRelMap.get(), allSpecies, plan.communities);
  }
  if (nenv > 0) {
    env = PickMatrix(env.get(), plan.communities, plan.variables);
    envLabel = PickLabels(envLabel, plan.variables);
    envVarType = PickVector(envVarType, plan.variables);
    nenv = static_cast<int>(plan.variables.size());
  }
  chLabel = PickLabels(chLabel, plan.traits);
  reLabel = PickLabels(reLabel, plan.communities);
  chtype = PickVector(chtype, plan.traits);
  chrange = PickVector(chrange, plan.traits);
  // tcst is still the old OTU count here, since it is only reset at 276. The size checks therefore
  // compare the phylogeny matrices against the old OTUs, which is what the plan's indices refer
  // to.
  if (hasPhylogeny) {
    if (phylogenyRese.rows() >= tcst && phylogenyRese.cols() >= tcst)
      phylogenyRese = PickMatrix(phylogenyRese.get(), plan.otus, plan.otus);
    if (phylogenyMatrixType == 2 && phylogenyData.rows() >= tcst)
      phylogenyData = PickMatrix(phylogenyData.get(), plan.otus, AllOf(nClados));
  }
  if (hasTraitGroups) traitGroups = PickVector(traitGroups, plan.traits);
  // The counts change only after every array is picked, because the picks above index the old
  // arrays.
  nch = static_cast<int>(plan.traits.size());
  tcst = static_cast<int>(plan.otus.size());
  ncsm = static_cast<int>(plan.communities.size());
  ncst = OwnedVector<int>(ncsm);
  // The states of the kept traits over the kept OTUs only (coded: with
  // their ranges and the OTUs per community, which the coded file holds).
  onsta = OwnedVector<int>(nch);
  if (plan.coded) RecountCodedData(1);
  else CountStates(nch, tcst, onsta, csm_Float);
  SetKindOfKeptVariables();
}

// Same bound as CheckData. An OTU counts as present when a W value's absolute value is above
// 1e-13. A NaN fails the comparison and so also counts as present.
bool SomeOTUPresent() {
  for (int o = 0; o < tcst; ++o)
    for (int c = 0; c < ncsm; ++c)
      if (!(std::fabs(static_cast<double>(cadat[o][c])) <= kAbsentW)) return true;
  return false;
}

// Species-by-community map of the new communities: '1' when some old
// community of the new one had '1'. members(c) lists the old communities.
template <class Members>
void OrSpeciesMap(int newCount, Members members) {
  // map is nSpp by newCount. Cell (s, c) is '1' when any old community members(c) lists has '1'
  // for species s; a community with an empty member list gets '0'.
  if (nSpp <= 0) return;
  OwnedMatrix<char> map(nSpp, newCount);
  for (int s = 0; s < nSpp; ++s) {
    for (int c = 0; c < newCount; ++c) {
      char v = '0';
      for (int old : members(c))
        if (sppRelMap[s][old] == '1') v = '1';
      map[s][c] = v;
    }
  }
  sppRelMap = std::move(map);
}

// Pools count only positive W values. Changes and windows count every nonzero value, so a negative
// change counts as an occurrence.
void CountPresent(bool aboveZero) {
  ncst = OwnedVector<int>(ncsm);
  for (int o = 0; o < tcst; ++o)
    for (int c = 0; c < ncsm; ++c)
      if (aboveZero ? cadat[o][c] > 0 : cadat[o][c] != 0) ++ncst[c];
}

void SetGroupLabels(const DerivationPlan& plan) {
  reLabel = MakeLabels(plan.nGroups, kLabelLength);
  for (int g = 0; g < plan.nGroups; ++g) SetLabel(reLabel, g, plan.groupLabels[static_cast<std::size_t>(g)]);
}

// members[g - 1] lists the kept-community indices of group g in ascending order, as OrSpeciesMap
// expects.
std::vector<std::vector<int>> MembersOfGroups(const DerivationPlan& plan) {
  std::vector<std::vector<int>> members(static_cast<std::size_t>(plan.nGroups));
  for (std::size_t c = 0; c < plan.groupOf.size(); ++c)
    members[static_cast<std::size_t>(plan.groupOf[c] - 1)].push_back(static_cast<int>(c));
  return members;
}

// Type 1 variables become type 3 and temEnvBin is cleared. Both the pooling and the window path
// call this after replacing env.
void BinaryBecomeQuantitative() {
  for (int k = 0; k < nenv; ++k)
    if (envVarType[k] == 1) envVarType[k] = 3;
  temEnvBin = 0;
}

// W becomes tcst by nGroups and env becomes nGroups by nenv, both pooled by groupOf. The species
// map ORs the members of each group, the communities take the plan's group labels, and ncst is
// recounted with only positive values.
void PoolByGroups(const DerivationPlan& plan) {
  const int g = plan.nGroups;
  OwnedMatrix<float> w(tcst, g);
  ConcentrateColGroups(tcst, ncsm, cadat.get(), w.get(), g, plan.groupOf.data(), 2);
  cadat = std::move(w);
  if (nenv > 0) {
    OwnedMatrix<float> e(g, nenv);
    ConcentrateRowGroups(ncsm, nenv, env.get(), e.get(), g, plan.groupOf.data(), 2);
    env = std::move(e);
    BinaryBecomeQuantitative();
  }
  const auto members = MembersOfGroups(plan);
  OrSpeciesMap(g, [&](int c) -> const std::vector<int>& { return members[static_cast<std::size_t>(c)]; });
  SetGroupLabels(plan);
  ncsm = g;
  CountPresent(true);
}

// ncsm still holds the old community count until 381, and both ReleveChange calls need it.
void ChangeInUnits(const DerivationPlan& plan) {
  const int g = plan.nGroups;
  OwnedMatrix<float> w(tcst, g);  // zero-filled
  ReleveChange(ncsm, cadat.get(), w.get(), tcst, g, plan.groupOf.data());
  cadat = std::move(w);
  if (nenv > 0) {
    // env is transposed to nenv by ncsm, so the variables are rows like the OTUs of W and pass
    // through the same ReleveChange. The result is transposed back to units by variables at 373.
    OwnedMatrix<float> t(nenv, ncsm);
    for (int c = 0; c < ncsm; ++c)
      for (int k = 0; k < nenv; ++k) t[k][c] = env[c][k];
    OwnedMatrix<float> change(nenv, g);
    ReleveChange(ncsm, t.get(), change.get(), nenv, g, plan.groupOf.data());
    bool nominal = false;
    // Each nominal variable's change is recoded by NominalChange and its type becomes 1. When any
    // variable was recoded, temEnvQual is cleared.
    for (int k = 0; k < nenv; ++k) {
      if (envVarType[k] != 2) continue;
      NominalChange(g, change[k]);
      envVarType[k] = 1;
      nominal = true;
    }
    if (nominal) temEnvQual = 0;
    OwnedMatrix<float> e(g, nenv);
    for (int u = 0; u < g; ++u)
      for (int k = 0; k < nenv; ++k) e[u][k] = change[k][u];
    env = std::move(e);
  }
  const auto members = MembersOfGroups(plan);
  OrSpeciesMap(g, [&](int c) -> const std::vector<int>& { return members[static_cast<std::size_t>(c)]; });
  SetGroupLabels(plan);
  ncsm = g;
  CountPresent(false);
}

void PoolInWindows(int h) {
  int count = 0;
  // CheckDerivationPlan holds h between 1 and the community count, so there are ncsm - h + 1
  // windows, at least one. For example, 10 communities and h 3 give room for 8. SplitMovingWinPool
  // reports the count it filled in count.
  OwnedMatrix<float> w(tcst, ncsm - h + 1);
  SplitMovingWinPool(tcst, ncsm, cadat.get(), w.get(), h, &count, false);
  if (nenv > 0) {
    int rows = 0;
    OwnedMatrix<float> e(ncsm - h + 1, nenv);
    SplitMovingWinPool(ncsm, nenv, env.get(), e.get(), h, &rows, true);
    env = std::move(e);
    BinaryBecomeQuantitative();
  }
  cadat = std::move(w);
  // New community c is built from old communities c to c + h - 1. With h 3, community 0 ORs old 0,
  // 1 and 2.
  OrSpeciesMap(count, [h](int c) {
    std::vector<int> v;
    for (int k = c; k < c + h; ++k) v.push_back(k);
    return v;
  });
  // The new communities keep the labels of the first `count` old ones.
  reLabel = PickLabels(reLabel, AllOf(count));
  ncsm = count;
  SMWSize = h;
  CountPresent(false);
  std::fprintf(out, "\nA formda file for this session, with %d communities, has been created.\n", count);
  std::fprintf(out,
               "\nThe first new community is the average of the first %d communities in the series,\n the second "
               "new one is an average of the %d communities starting at the second\n community in the series, and "
               "so on.\n",
               h, h);
  std::fprintf(out, "\nReleve labels correspond to the labels of the first\n %d previous communities in the series.\n",
               count);
}

}  // namespace

// Keeps every trait, OTU, community and variable in their loaded order; the other plan fields stay
// as DerivationPlan sets them.
DerivationPlan KeepAllPlan() {
  DerivationPlan plan;
  plan.traits = AllOf(nch);
  plan.otus = AllOf(tcst);
  plan.communities = AllOf(ncsm);
  plan.variables = AllOf(nenv);
  return plan;
}

void CheckDerivationPlan(const DerivationPlan& plan) {
  CheckIndices(plan.traits, nch, "trait", false);
  CheckIndices(plan.otus, tcst, "OTU", false);
  CheckIndices(plan.communities, ncsm, "community", false);
  // The variable list may be empty only when the session has no variables.
  CheckIndices(plan.variables, nenv, "variable", nenv == 0);
  // Groups and windows are checked against the kept communities, because CutData runs before the
  // communities are pooled, changed or windowed.
  const int n = static_cast<int>(plan.communities.size());
  switch (plan.option) {
    case CommunityChange::kKeep:
    case CommunityChange::kSelect: break;
    case CommunityChange::kPool:
      if (HasNominal(plan.variables)) throw std::invalid_argument("pooling nominal variables");
      CheckGroups(plan, n);
      break;
    case CommunityChange::kChange: CheckGroups(plan, n); break;
    case CommunityChange::kWindow:
      if (HasNominal(plan.variables)) throw std::invalid_argument("windows over nominal variables");
      if (plan.windowHalf < 1 || plan.windowHalf > n) throw std::invalid_argument("window outside the communities");
      break;
    default: throw std::invalid_argument("unknown community option");
  }
}

void ApplyDerivation(const DerivationPlan& plan) {
  // An invalid plan throws here, before any session array is replaced.
  CheckDerivationPlan(plan);
  CutData(plan);
  if (plan.trim) {
    // When every W value is at most 1e-13 in absolute value, CheckData would drop every OTU, so
    // trimming is skipped instead.
    if (!SomeOTUPresent()) std::fputs("\nNo OTU would remain: OTUs not trimmed.\n", out);
    else if (plan.coded) CheckData_OLD(1);  // drops, pools and counts on the codes
    else CheckData(1);
  }
  // The community transformation runs after the trim, so it works only on the OTUs that remain.
  switch (plan.option) {
    case CommunityChange::kPool: PoolByGroups(plan); break;
    case CommunityChange::kChange: ChangeInUnits(plan); break;
    case CommunityChange::kWindow: PoolInWindows(plan.windowHalf); break;
    default: break;
  }
  whichFormda = plan.targetFormda;
  if (plan.coded) WriteFormda_OLD(tcst, whichFormda, plan.sourceFormda, csm, cadat);
  else WriteFormda(tcst, whichFormda, plan.sourceFormda, csm_Float, cadat);
  int empty = 0;
  // A community is counted as empty when none of its W values is nonzero after the transformation.
  for (int c = 0; c < ncsm; ++c) {
    bool present = false;
    for (int o = 0; o < tcst && !present; ++o) present = cadat[o][c] != 0;
    if (!present) ++empty;
  }
  if (empty > 0) {
    std::fprintf(out, "\nWarning!! There are %d empty communities!!\n", empty);
    std::fprintf(out, "Inspect file %s\n", whichFormda.c_str());
  }
}
