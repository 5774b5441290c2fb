#include "session/data_checks.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/missing.hpp"
#include "base/progress.hpp"
#include "base/species_map.hpp"
#include "session/globals.hpp"

namespace {

// W values at most this far from 0 make an OTU absent for CheckData.
constexpr std::size_t kLabelChars = 4;
constexpr std::size_t kNameInEntry = 65;

// Species of equal names become the first of them: its OTU marks (columns
// of cstSppMap) and, with the community map, its community marks take those
// of the others; the others move behind the kept species.
void MergeEqualSpecies(bool withCommunityMap) {
  const int n = nSpp;
  if (n < 2) return;
  std::unordered_map<std::string_view, int> first;
  first.reserve(static_cast<std::size_t>(n));
  std::vector<int> target(static_cast<std::size_t>(n));
  std::vector<char> keep(static_cast<std::size_t>(n), 0);
  std::vector<int> keptAt;  // old index of each kept species
  for (int j = 0; j < n; ++j) {
    const auto [it, inserted] = first.try_emplace(std::string_view(spp[j]), static_cast<int>(keptAt.size()));
    target[j] = it->second;
    if (inserted) {
      keep[j] = 1;
      keptAt.push_back(j);
    }
  }
  const int kept = static_cast<int>(keptAt.size());
  if (kept == n) return;

  // Columns in place: target[j] <= j, and a kept column's new place has been
  // read before it is written.
  const int otus = std::min(tcst, cstSppMap.rows());
  for (int o = 0; o < otus; ++o) {
    char* row = cstSppMap[o];
    for (int j = 0; j < n; ++j) {
      if (keep[j]) row[target[j]] = row[j];
      else if (IsMark(row[j])) row[target[j]] = '1';
    }
  }
  if (withCommunityMap) {
    for (int j = 0; j < n; ++j) {
      if (keep[j]) continue;
      char* into = sppRelMap[keptAt[target[j]]];
      const char* from = sppRelMap[j];
      for (int c = 0; c < ncsm; ++c)
        if (IsMark(from[c])) into[c] = '1';
    }
    KeepRows(sppRelMap.get(), n, keep);
  }
  KeepRows(spp.get(), n, keep);
  nSpp = kept;
}

// The first up to 4 characters: what CheckIdenticalLabels compares.
std::string LabelKey(std::string_view label) { return std::string(CutAtCharacter(label, kLabelChars)); }

// The first 2 characters of the name, then up to 2 characters from the first
// position k (1-based, k >= 3) whose character follows a blank and is not
// one. Both parts are cut between letters: a letter of two or more bytes in
// UTF-8 is taken whole or not at all.
std::string FirstLabel(const std::string& name) {
  std::string label(CutAtCharacter(name, 2));
  for (std::size_t k = 3; k <= name.size(); ++k) {
    if (name[k - 2] == ' ' && name[k - 1] != ' ') {
      label += CutAtCharacter(std::string_view(name).substr(k - 1), 2);
      break;
    }
  }
  return label;
}

// A label of a name of one word (FirstLabel gives its first 2 characters)
// that is taken grows by the next letters of the name, up to 4 bytes cut
// between letters, and stops at a blank: the first of these that is free,
// else the longest, to which the changes of taken labels then apply.
template <class Taken>
std::string OneWordLabel(const std::string& name, std::string label, const Taken& taken) {
  for (std::size_t n = label.size() + 1; n <= kLabelChars && taken(label); ++n) {
    const std::string_view longer = CutAtCharacter(name, n);
    if (longer.size() <= label.size()) continue;  // a letter of more bytes: the next n
    if (longer.find(' ') != std::string_view::npos) break;
    label = std::string(longer);
  }
  return label;
}

// The tail t[from..) as an odometer over '!'..'~', last character fastest;
// false when it has gone round.
bool AdvanceTail(std::string& t, std::size_t from) {
  for (std::size_t q = t.size(); q-- > from;) {
    if (t[q] < '~') {
      ++t[q];
      return true;
    }
    t[q] = '!';
  }
  return false;
}

// Steps the characters of the label through '!'..'~', the last one, then the
// last two, ... (lengthening the label up to 4 characters) until a free label
// turns up. False when every label tried is taken.
template <class Taken>
bool StepToFreeLabel(std::string& label, const Taken& taken) {
  const std::string base = label;
  for (std::size_t length = std::max<std::size_t>(base.size(), 1); length <= kLabelChars; ++length) {
    for (std::size_t tail = 1; tail <= length; ++tail) {
      const std::size_t from = length - tail;
      // The kept head ends between letters; the tail is plain characters.
      std::string t(CutAtCharacter(base, from));
      t.resize(length, '!');
      do {
        if (!taken(t)) {
          label = t;
          return true;
        }
      } while (AdvanceTail(t, from));
    }
  }
  return false;
}

void CreateLabelsOfSpecies() {
  std::unordered_set<std::string> used;
  used.reserve(static_cast<std::size_t>(nSpp));
  const auto taken = [&](const std::string& l) { return used.count(LabelKey(l)) > 0; };
  for (int s = 0; s < nSpp; ++s) {
    const std::string name(spp[s]);
    std::string label = FirstLabel(name);
    if (label.size() == CutAtCharacter(name, 2).size()) label = OneWordLabel(name, label, taken);
    for (std::size_t p = 0; p < kLabelChars && taken(label); ++p) {
      if (p < label.size()) label[p] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[p])));
    }
    for (std::size_t p = 0; p < kLabelChars && taken(label); ++p) {
      // Bytes of letters beyond ASCII stay, so that the label stays UTF-8.
      if (p < label.size() && static_cast<unsigned char>(label[p]) < 0x7F)
        label[p] = static_cast<char>(static_cast<unsigned char>(label[p]) + 1);
    }
    if (taken(label)) StepToFreeLabel(label, taken);
    used.insert(LabelKey(label));
    SetLabel(spp, s, label + " " + std::string(CutAtCharacter(name, kNameInEntry)));
  }
}

template <class T>
void GrowVector(OwnedVector<T>& v, int n) {
  if (v.size() >= n) return;
  OwnedVector<T> bigger(n);
  std::copy(v.get(), v.get() + v.size(), bigger.get());
  v = std::move(bigger);
}

}  // namespace

void CreateSpeciesLabels() { CreateLabelsOfSpecies(); }

void GrowTraitTables(int traits) {
  if (chLabel.rows() < traits) {
    OwnedMatrix<char> bigger = MakeLabels(traits, kLabelLength);
    for (int k = 0; k < chLabel.rows(); ++k) SetLabel(bigger, k, chLabel[k]);
    chLabel = std::move(bigger);
  }
  GrowVector(chtype, traits);
  GrowVector(onsta, traits);
  GrowVector(chrange, traits);
}

void CheckSpecies(int labelOption) {
  HandleEventInfoWhere("CheckSpecies");
  nSpp = tcst;
  if (cstSppMap.rows() < tcst || cstSppMap.cols() < tcst) cstSppMap = OwnedMatrix<char>(tcst, tcst);
  for (int i = 0; i < tcst; ++i) {
    std::memset(cstSppMap[i], '0', static_cast<std::size_t>(tcst));
    cstSppMap[i][i] = '1';
  }
  MergeEqualSpecies(false);
  if (labelOption == 2) CreateLabelsOfSpecies();
}

void SpeciesReleveMap() {
  HandleEventInfoWhere("SpeciesReleveMap");
  if (ncsm <= 0) return;  // no communities: nothing to mark
  for (int s = 0; s < nSpp; ++s) std::memset(sppRelMap[s], '0', static_cast<std::size_t>(ncsm));
  for (int o = 0; o < tcst; ++o) {
    const char* links = cstSppMap[o];
    const float* w = cadat[o];
    for (int s = 0; s < nSpp; ++s) {
      if (!IsMark(links[s])) continue;
      char* marks = sppRelMap[s];
      for (int c = 0; c < ncsm; ++c)
        if (w[c] != 0) marks[c] = '1';
    }
  }
}

void CountStates(int nTraits, int nOTUs, int* states, float** B) {
  HandleEventInfoWhere("CountStates");
  std::vector<float> column;
  column.reserve(static_cast<std::size_t>(std::max(nOTUs, 0)));
  for (int j = 0; j < nTraits; ++j) {
    column.clear();
    bool nan = false;
    for (int i = 0; i < nOTUs; ++i) {
      const float v = B[i][j];
      if (std::isnan(v)) nan = true;
      else column.push_back(v);
    }
    std::sort(column.begin(), column.end());
    states[j] = static_cast<int>(std::unique(column.begin(), column.end()) - column.begin()) + (nan ? 1 : 0);
  }
}

void AddSpeciesChar() {
  HandleEventInfoWhere("AddSpeciesChar");
  const int t = nch;
  if (csm_Float.cols() < t + 1) {
    OwnedMatrix<float> bigger(std::max(tcst, csm_Float.rows()), t + 1);
    for (int o = 0; o < csm_Float.rows(); ++o) std::copy(csm_Float[o], csm_Float[o] + t, bigger[o]);
    csm_Float = std::move(bigger);
  }
  GrowTraitTables(t + 1);
  for (int o = 0; o < tcst; ++o) {
    float v = kMissing<float>;
    for (int s = 0; s < nSpp; ++s)
      if (IsMark(cstSppMap[o][s])) v = static_cast<float>(s + 1);
    csm_Float[o][t] = v;
  }
  nch = t + 1;
  chtype[t] = 2;
  SetLabel(chLabel, t, "sp");
}

int MarkPresentOTUs(int n, std::vector<char>& keep) {
  int kept = 0;
  for (int o = 0; o < n; ++o) {
    const float* w = cadat[o];
    for (int c = 0; c < ncsm; ++c) {
      if (!(std::fabs(static_cast<double>(w[c])) <= kAbsentW)) {
        keep[o] = 1;
        ++kept;
        break;
      }
    }
  }
  return kept;
}

void CheckData(int option) {
  HandleEventInfoWhere("CheckData");
  const int n = tcst;
  std::vector<char> keep(static_cast<std::size_t>(std::max(n, 0)), 0);
  const int kept = MarkPresentOTUs(n, keep);
  if (kept < n) {
    KeepRows(csm_Float.get(), n, keep);
    KeepRows(cadat.get(), n, keep);
    if (nSpp > 0) KeepRows(cstSppMap.get(), n, keep);
    if (hasPhylogeny) {
      if (phylogenyRese.rows() >= n && phylogenyRese.cols() >= n) {
        KeepRows(phylogenyRese.get(), n, keep);
        std::vector<double> scratch;
        for (int i = 0; i < n; ++i) KeepColumns(phylogenyRese[i], n, keep, scratch);
      }
      if (phylogenyData.rows() >= n) KeepRows(phylogenyData.get(), n, keep);
    }
    tcst = kept;
  }
  if (nSpp > 0) {
    CheckSpeciesMerge();
    CheckCSTsSameSpecies();
  }
  GrowVector(ncst, ncsm);
  std::fill(ncst.get(), ncst.get() + ncsm, 0);
  for (int o = 0; o < tcst; ++o) {
    const float* w = cadat[o];
    for (int c = 0; c < ncsm; ++c)
      if (w[c] != 0) ++ncst[c];
  }
  emptyReleves = static_cast<int>(std::count(ncst.get(), ncst.get() + ncsm, 0));
  GrowVector(onsta, nch);
  GrowVector(chrange, nch);
  if (option == 1) CountStates(nch, tcst, onsta, csm_Float);
  if (std::find(chtype.get(), chtype.get() + nch, 3) != chtype.get() + nch)
    RangeStates(nch, tcst, csm_Float, chtype, chrange);
  if (nSpp >= 1) TrimSpecies(tcst);
}

void TrimSpecies(int nOTUs) {
  HandleEventInfoWhere("TrimSpecies");
  const int otus = std::min(nOTUs, cstSppMap.rows());
  const int n = nSpp;
  std::vector<char> keep(static_cast<std::size_t>(std::max(n, 0)), 0);
  for (int o = 0; o < otus; ++o) {
    const char* links = cstSppMap[o];
    for (int s = 0; s < n; ++s)
      if (IsMark(links[s])) keep[s] = 1;
  }
  int kept = 0;
  for (int s = 0; s < n; ++s) {
    if (keep[s]) keep[s] = std::any_of(sppRelMap[s], sppRelMap[s] + ncsm, IsMark);
    kept += keep[s];
  }
  if (kept < n) {
    KeepRows(spp.get(), n, keep);
    KeepRows(sppRelMap.get(), n, keep);
    std::vector<char> scratch;
    for (int o = 0; o < cstSppMap.rows(); ++o) KeepColumns(cstSppMap[o], n, keep, scratch);
    nSpp = kept;
  }
  for (int o = 0; o < otus; ++o) {
    char* links = cstSppMap[o];
    const float* w = cadat[o];
    for (int s = 0; s < nSpp; ++s) {
      if (!IsMark(links[s])) continue;
      const char* marks = sppRelMap[s];
      bool shared = false;
      for (int c = 0; c < ncsm && !shared; ++c) shared = w[c] != 0 && IsMark(marks[c]);
      if (!shared) links[s] = '0';
    }
  }
}

void CheckSpeciesMerge() {
  HandleEventInfoWhere("CheckSpeciesMerge");
  MergeEqualSpecies(true);
}

void CheckCSTsSameSpecies() {
  HandleEventInfoWhere("CheckCSTsSameSpecies");
  int trait = -1;
  for (int k = 0; k < nch; ++k)
    if (std::strcmp(chLabel[k], "sp") == 0) trait = k;
  if (trait < 0 || tcst < 1) return;
  // last[s]: the latest OTU seen of species s.
  std::vector<int> last(static_cast<std::size_t>(std::max(nSpp, 0)), -1);
  for (int o = 0; o < tcst; ++o) {
    const char* links = nSpp > 0 ? cstSppMap[o] : nullptr;
    int from = -1;
    for (int s = 0; s < nSpp; ++s)
      if (IsMark(links[s])) from = std::max(from, last[s]);
    csm_Float[o][trait] = from >= 0 ? csm_Float[from][trait] : static_cast<float>(o);
    for (int s = 0; s < nSpp; ++s)
      if (IsMark(links[s])) last[s] = o;
  }
}

int CheckIdenticalLabels(const char* label, char** labels, int n) {
  for (int i = 0; i < n; ++i)
    if (std::strncmp(label, labels[i], kLabelChars) == 0) return 1;
  return 0;
}

int MatchSpeciesCST(int n, char** map, int* ids) {
  HandleEventInfoWhere("MatchSpeciesCST");
  return MergeSpeciesRows(n, nSpp, map, ids);
}

void MatchSpeciesCSTPooled(int nOTUs, int nGroups, char** otuMap, char** groupMap, const int* groupOf) {
  HandleEventInfoWhere("MatchSpeciesCSTPooled");
  PoolSpeciesRows(nOTUs, nGroups, nSpp, otuMap, groupMap, groupOf);
}

void ReadCharState(InputStream& s, char* destination, const char* name) {
  const int state = ToIntOrFail(ScanNumber(s, name, "-", 0, 99), name);
  std::snprintf(destination, 3, "%02d", state);
}

