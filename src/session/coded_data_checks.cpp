/*
 * Checks and tidies the two-character coded trait table csm together with the session's W values
 * (cadat), OTU-species map (cstSppMap) and tracking row (cstTrack). It reads state codes, counts
 * states and ranges, merges duplicate species and codes the species trait. CheckData_OLD is the
 * main path. It drops absent OTUs by reordering row pointers, merges species, and pools OTUs with
 * identical code strings, summing their W rows. It then recounts with RecountCodedData and matches
 * and trims the species. The functions without parameters work on session globals, so tcst, nch,
 * nSpp and ncsm must match the table sizes when they are called.
 */
#include "session/coded_data_checks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/console.hpp"
#include "base/file_access.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "session/data_checks.hpp"
#include "session/globals.hpp"

namespace {

// The code of trait j as a key; every unset code gives the same key.
std::string_view CodeKey(const char* row, int j) {
  // Example: codes "0A" and "5\0" for trait 0 give keys "0A" and "5"; a first NUL gives the empty
  // key, which callers skip.
  const char* c = row + 2 * j;
  if (c[0] == '\0') return {};
  return {c, c[1] == '\0' ? std::size_t{1} : std::size_t{2}};
}

// Species and OTU numbers past the last two-character code stop the import.
void RequireCodable(int count, const char* what) {
  // Numbers run from 0 to 62·62 - 1, so a count of exactly 3844 still passes.
  if (count <= kMaxCodedNumbers) return;
  std::fprintf(stderr, "\nInspect file %s.\n%d %s: two-character codes are limited to %d.\n", dataName.c_str(),
               count, what, kMaxCodedNumbers);
  Bell();
  RaiseRecovery(kRecoverEndOfFile);
}

// Rows with keep set first, in order, then the others (pointers exchanged).
template <class T>
void KeepFirst(T* cells, int n, const std::vector<char>& keep) {
  // A stable split of row pointers: keep {1, 0, 1} gives rows 0, 2, 1. Every table gets the same
  // keep, so rows of one OTU stay aligned.
  std::vector<T> order;
  order.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    if (keep[i]) order.push_back(cells[i]);
  for (int i = 0; i < n; ++i)
    if (!keep[i]) order.push_back(cells[i]);
  std::copy(order.begin(), order.end(), cells);
}

// The first row of cstTrack, allocated when it cannot hold n OTUs.
int* TrackRow(int n) {
  // Grows when there is no row or the row is too narrow; old rows are copied to the front of the
  // new ones.
  if (cstTrack.rows() < 1 || cstTrack.cols() < n) {
    OwnedMatrix<int> bigger(std::max(nch, 1), std::max(n, 1));
    if (cstTrack.rows() >= 1)
      for (int r = 0; r < std::min(cstTrack.rows(), bigger.rows()); ++r)
        std::copy(cstTrack[r], cstTrack[r] + cstTrack.cols(), bigger[r]);
    cstTrack = std::move(bigger);
  }
  return cstTrack[0];
}

}  // namespace

void ReadCharStateOLD(RawDataFile& file, char* destination) {
  const std::string word = file.Word("trait state codes");
  if (word.size() == 2) {
    destination[0] = word[0];
    destination[1] = word[1];
  } else if (word.size() == 1) {
    // A one-character code is padded with '0', like the two digits that ReadCharState writes.
    destination[0] = '0';
    destination[1] = word[0];
  } else {
    std::fprintf(stderr, "\nInspect file %s.\nA trait state code must not be longer than %d alphanumeric digits.\n",
                 file.Name().c_str(), 2);
    Bell();
    // Returns before the NUL is written, so nothing of the destination changes.
    return;
  }
  destination[2] = '\0';
}

void ReadCharState(RawDataFile& file, char* destination) {
  const float state = file.Values<float>(1, "trait states")[0];
  // The negated test also refuses NaN; 7.5 is refused, 7 becomes "07".
  if (!(state >= 0.0f && state <= 99.0f && state == std::floor(state)))
    RefuseRawValue(file.Name(), file.TokenLine(), "the trait state %g is not a whole number from 0 to 99.",
                   static_cast<double>(state));
  std::snprintf(destination, 3, "%02d", static_cast<int>(state));
}

void CountStates_OLD(int nch, int n, int* onsta, char** codes) {
  HandleEventInfoWhere("CountStates");
  std::unordered_set<std::string_view> seen;
  seen.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (int j = 0; j < nch; ++j) {
    // The set holds views into codes and is emptied for each trait.
    seen.clear();
    for (int i = 0; i < n; ++i) {
      const std::string_view key = CodeKey(codes[i], j);
      if (!key.empty()) seen.insert(key);
    }
    onsta[j] = static_cast<int>(seen.size());
  }
}

void RangeStates_OLD(int nch, int n, char** codes, const int* types, float* range) {
  for (int j = 0; j < nch; ++j) {
    if (types[j] != 3) continue;
    bool any = false;
    int lowest = 0, highest = 0;
    for (int i = 0; i < n; ++i) {
      // An unset code yields an empty string, on which sscanf fails and the row is skipped.
      char text[3] = {codes[i][2 * j], codes[i][2 * j] ? codes[i][2 * j + 1] : '\0', '\0'};
      float v = 0;
      if (std::sscanf(text, "%2f", &v) != 1 || !std::isfinite(v)) continue;
      // Truncates toward zero; codes "03" and "12" give a range of 9.
      const int whole = static_cast<int>(v);
      if (!any || whole < lowest) lowest = whole;
      if (!any || whole > highest) highest = whole;
      any = true;
    }
    range[j] = any ? static_cast<float>(highest - lowest) : 0.0f;
  }
}

void CheckSpecies_OLD(int opt) {
  HandleEventInfoWhere("CheckSpecies2");
  if (nSpp >= 2) {
    for (int i = 0; i < nSpp - 1; ++i) {
      // j is not advanced after a merge, so the species moved into place j is compared with i in
      // turn. For species {a, b, a, c}, c moves to 2 and nSpp becomes 3.
      for (int j = i + 1; j < nSpp;) {
        if (std::strcmp(spp[i], spp[j]) != 0) {
          ++j;
          continue;
        }
        const int last = nSpp - 1;
        for (int o = 0; o < tcst; ++o) {
          if (IsMark(cstSppMap[o][j])) cstSppMap[o][i] = '1';
          // The column of the last species replaces column j; its old copy lies beyond the new
          // nSpp.
          cstSppMap[o][j] = cstSppMap[o][last];
        }
        std::swap(spp.get()[j], spp.get()[last]);
        --nSpp;
      }
    }
  }
  // Labels are made once every merge is done.
  if (opt == 2 && nSpp > 0) CreateSpeciesLabels();
}

void CheckCSTsSameSpecies_OLD() {
  HandleEventInfoWhere("CheckSpecies3");
  int trait = -1;
  for (int k = 0; k < nch; ++k)
    if (std::strcmp(chLabel[k], "sp") == 0) trait = k;
  if (trait < 0 || tcst < 1) return;
  RequireCodable(tcst, "OTUs");
  // last[s] is the latest OTU so far of species s, or -1.
  std::vector<int> last(static_cast<std::size_t>(std::max(nSpp, 0)), -1);
  for (int o = 0; o < tcst; ++o) {
    char* code = csm[o] + 2 * trait;
    int from = -1;
    // That OTU already carries the code of the first OTU of its chain. So OTUs 0 (A), 1 (A, B) and
    // 2 (B) all get the code of OTU 0.
    for (int s = 0; s < nSpp; ++s)
      if (IsMark(cstSppMap[o][s])) from = std::max(from, last[s]);
    if (from >= 0) std::memcpy(code, csm[from] + 2 * trait, 2);
    else IntToAlpha(o, code);
    for (int s = 0; s < nSpp; ++s)
      if (IsMark(cstSppMap[o][s])) last[s] = o;
  }
}

void AddSpeciesChar_OLD() {
  HandleEventInfoWhere("CheckSpecies4");
  RequireCodable(nSpp, "species");
  const int t = nch;
  // Room for one code per species of the OTU after its codes, and the end.
  int widest = 0;
  for (int o = 0; o < tcst; ++o) {
    int marks = 0;
    for (int s = 0; s < nSpp; ++s) marks += IsMark(cstSppMap[o][s]);
    widest = std::max(widest, marks);
  }
  // Room for t codes, the codes of at least one species, and the NUL: t = 3 and widest = 2 need 11
  // characters.
  const int need = 2 * (t + std::max(widest, 1)) + 1;
  if (tcst > 0 && csm.cols() < need) {
    OwnedMatrix<char> bigger(std::max(tcst, csm.rows()), need);
    for (int o = 0; o < csm.rows(); ++o) std::memcpy(bigger[o], csm[o], static_cast<std::size_t>(csm.cols()));
    csm = std::move(bigger);
  }
  for (int o = 0; o < tcst; ++o) {
    char* at = csm[o] + 2 * t;
    for (int s = 0; s < nSpp; ++s) {
      if (!IsMark(cstSppMap[o][s])) continue;
      // An OTU of several species gets their codes one after another, so its trait t spans more
      // than two characters.
      IntToAlpha(s, at);
      at += 2;
    }
  }
  // The trait tables are grown before the new trait t is typed and labelled.
  GrowTraitTables(t + 1);
  nch = t + 1;
  chtype[t] = 2;
  SetLabel(chLabel, t, "sp");
}

void RecountCodedData(int opt) {
  if (ncst.size() < ncsm) ncst = OwnedVector<int>(ncsm);
  std::fill(ncst.get(), ncst.get() + ncsm, 0);
  for (int o = 0; o < tcst; ++o)
    for (int c = 0; c < ncsm; ++c)
      if (cadat[o][c] != 0) ++ncst[c];
  // The number of communities where no OTU has a nonzero W.
  emptyReleves = static_cast<int>(std::count(ncst.get(), ncst.get() + ncsm, 0));
  GrowTraitTables(nch);
  if (opt == 1) CountStates_OLD(nch, tcst, onsta, csm);
  // Ranges are computed only when some trait is of type 3.
  if (std::find(chtype.get(), chtype.get() + nch, 3) != chtype.get() + nch)
    RangeStates_OLD(nch, tcst, csm, chtype, chrange);
}

void CheckData_OLD(int opt) {
  HandleEventInfoWhere("CheckData1");
  const int n = tcst;
  // The track row is taken before the drop, so it is reordered along with the OTUs.
  int* track = TrackRow(n);
  std::vector<char> keep(static_cast<std::size_t>(std::max(n, 0)), 0);
  const int kept = MarkPresentOTUs(n, keep);
  if (kept < n) {
    KeepFirst(csm.get(), n, keep);
    KeepFirst(cadat.get(), n, keep);
    if (nSpp > 0) KeepFirst(cstSppMap.get(), n, keep);
    KeepFirst(track, n, keep);
    tcst = kept;
  }
  if (nSpp > 0) {
    CheckSpeciesMerge();
    CheckCSTsSameSpecies_OLD();
  }

  // Pool OTUs of identical code strings into the first of them.
  HandleEventInfoWhere("CheckData2");
  const int before = tcst;
  // The key is all nch codes of a row, as views into csm.
  const std::size_t width = static_cast<std::size_t>(2 * std::max(nch, 0));
  std::unordered_map<std::string_view, int> typeOf;
  typeOf.reserve(static_cast<std::size_t>(std::max(before, 0)));
  std::vector<int> firstOf;
  std::vector<double> sums;
  for (int o = 0; o < before; ++o) {
    // Groups are numbered in order of first appearance. Codes A, B, A give two groups, sums over
    // OTUs {0, 2} and {1}, and track {1, 2, 1}.
    const auto [it, added] =
        typeOf.try_emplace(std::string_view(csm[o], width), static_cast<int>(firstOf.size()));
    if (added) {
      firstOf.push_back(o);
      sums.resize(sums.size() + static_cast<std::size_t>(ncsm), 0.0);
    }
    double* sum = sums.data() + static_cast<std::size_t>(it->second) * static_cast<std::size_t>(ncsm);
    for (int c = 0; c < ncsm; ++c) sum[c] += cadat[o][c];
    track[o] = firstOf[static_cast<std::size_t>(it->second)] + 1;
  }
  // Cleared before the rows are copied below, because the keys still view bytes that those copies
  // change.
  typeOf.clear();
  const int types = static_cast<int>(firstOf.size());
  for (int k = 0; k < types; ++k) {
    const int from = firstOf[static_cast<std::size_t>(k)];
    // firstOf rises and firstOf[k] >= k, so copying in ascending k never overwrites a row still to
    // be read.
    if (from != k) std::memcpy(csm[k], csm[from], static_cast<std::size_t>(csm.cols()));
    const double* sum = sums.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(ncsm);
    // Sums are kept in double and narrowed to float only here.
    for (int c = 0; c < ncsm; ++c) cadat[k][c] = static_cast<float>(sum[c]);
  }
  tcst = types;

  HandleEventInfoWhere("CheckData3");
  RecountCodedData(opt);
  if (nSpp > 0) {
    // Gets the OTU count before pooling and the track row, which numbers each old OTU by the first
    // OTU of its group.
    MatchSpeciesCST(before, cstSppMap, track);
    TrimSpecies(tcst);
  }
}
