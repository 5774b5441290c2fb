/*
 * Builds the structured table for one level of the trait hierarchy and appends it to the session
 * report. StructTable first checks the view, the trait codes, the trait order and the community
 * partition. It then reorders the traits, rebuilds the hierarchy from every OTU and checks the
 * type partition against that level's type count. With Arrangement it permutes the level's
 * community-by-type table into group order, carrying labels, codes, group numbers and species rows
 * along. Last, it hands everything to PrintTables_iNEW (and to PrintSpp on request) and returns
 * the number of types on each level.
 */
#include "functional/structured_table.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "base/arrays.hpp"
#include "base/file_access.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/species_map.hpp"
#include "base/safe_writer.hpp"
#include "functional/contingency_tables.hpp"
#include "functional/trait_hierarchy.hpp"

namespace {

// The groups of n objects: the partition's, or each object its own group
// (numbered and labelled from 1).
struct Groups {
  // One 1-based group number per object, in the objects' own order.
  std::vector<int> of;
  // Holds the generated number labels when there is no partition; labels points into it in that
  // case.
  NumberLabels ownLabels{std::vector<int>{}};
  char** labels = nullptr;
  int count = 0;
};

// With a partition, it requires at least n group entries, a label array and one label per group,
// and every one of the first n entries in 1..nGroups. Only those n entries are copied. Without one
// (nGroups 0), n = 3 gives of = {1, 2, 3}, count 3 and the labels 1, 2, 3.
Groups GroupsOf(const StructPartition& p, int n, const char* what) {
  Groups g;
  if (p.nGroups > 0) {
    Require(static_cast<int>(p.groups.size()) >= n && p.labels != nullptr && p.nLabels >= p.nGroups, what);
    g.of.assign(p.groups.begin(), p.groups.begin() + n);
    for (int k : g.of) Require(k >= 1 && k <= p.nGroups, what);
    g.labels = p.labels;
    g.count = p.nGroups;
    return g;
  }
  // Each object becomes its own group, numbered from 1 in object order.
  g.of.resize(static_cast<std::size_t>(n));
  std::iota(g.of.begin(), g.of.end(), 1);
  g.ownLabels = NumberLabels(g.of);
  g.labels = g.ownLabels.get();
  g.count = n;
  return g;
}

// The objects by increasing group, in their own order within a group.
std::vector<int> Arrangement(const std::vector<int>& groupOf) {
  // Returns 0-based object indices. For example, groupOf {2, 1, 2, 1} gives {1, 3, 0, 2}: group 1
  // first, then group 2.
  std::vector<int> order(groupOf.size());
  std::iota(order.begin(), order.end(), 0);
  // The stable sort keeps the objects' original order inside a group, so a partition with one
  // group leaves the identity.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return groupOf[static_cast<std::size_t>(a)] < groupOf[static_cast<std::size_t>(b)];
  });
  return order;
}

}  // namespace

// Every check, including the type partition, runs before the report is opened, so a refused call
// writes nothing to it.
std::vector<int> StructTable(const StructTableSettings& s, const CommunityDataView& d, const HierarchyCodesView& h,
                             char** speciesMap) {
  const int nch = d.nTraits, nComm = d.nComm, n = d.nOTU;
  Require(nch >= 1 && nComm >= 1 && n >= 1, "StructTable: no data");
  Require(h.codes != nullptr && h.order != nullptr, "StructTable: the session holds no trait codes");
  Require(s.level >= 1 && s.level <= nch, "StructTable: level outside the trait hierarchy");
  // Each of 1..nch must appear exactly once in h.order. For example, {2, 2, 1} fails on the second
  // 2, because seen[1] is already set.
  std::vector<char> seen(static_cast<std::size_t>(nch), 0);
  for (int i = 0; i < nch; ++i) {
    const int k = h.order[i];
    Require(k >= 1 && k <= nch && !seen[static_cast<std::size_t>(k - 1)], "StructTable: trait order is not a permutation");
    seen[static_cast<std::size_t>(k - 1)] = 1;
  }
  // Every code needs two characters per trait, so nch = 3 requires at least 6 characters.
  for (int o = 0; o < n; ++o)
    Require(h.codes[o] && std::strlen(h.codes[o]) >= 2 * static_cast<std::size_t>(nch),
            "StructTable: a code is shorter than its traits");
  Require(s.communities.nGroups >= 0 && s.types.nGroups >= 0, "StructTable: negative group count");
  // The community partition can be checked now, but the type partition must wait until the
  // hierarchy gives the level's type count.
  const Groups commGroups = GroupsOf(s.communities, nComm, "StructTable: community partition does not fit");

  // The types of every level from all the OTUs.
  Reorder(nch, n, h.order, d.traitStates, h.codes, d.traitTypes, d.traitRanges, d.traitWeights);
  // Built from the codes after Reorder has put the traits in hierarchy order, so the levels follow
  // h.order.
  TraitHierarchy th = Hierarchy(nch, nch, nComm, n, h.codes, d.W);
  // The 1-based level from the settings becomes the 0-based index into the hierarchy.
  const int L = s.level - 1;
  const int nTypes = th.types(L);
  const Groups typeGroups = GroupsOf(s.types, nTypes, "StructTable: type partition does not fit the types of the level");

  // The species of each type of the level.
  OwnedMatrix<char> speciesCopy;
  char** speciesRows = nullptr;
  // A species map is used only when there is one with some species. The n entries th.track(L)
  // gives for the level drive the merge.
  if (speciesMap && d.nSpecies > 0) {
    std::vector<int> ids(th.track(L), th.track(L) + n);
    // Printing the species merges the caller's map itself. Otherwise a copy is merged and the
    // caller's map is left as it was.
    if (s.printSpecies) {
      MergeSpeciesRows(n, d.nSpecies, speciesMap, ids.data());
      speciesRows = speciesMap;
    } else {
      speciesCopy = OwnedMatrix<char>(n, d.nSpecies + 1);
      for (int o = 0; o < n; ++o) std::memcpy(speciesCopy[o], speciesMap[o], static_cast<std::size_t>(d.nSpecies));
      MergeSpeciesRows(n, d.nSpecies, speciesCopy.get(), ids.data());
      speciesRows = speciesCopy.get();
    }
  }

  // Both orders are lists of original indices. Position t of the printed table shows original type
  // typeOrder[t].
  const std::vector<int> typeOrder = Arrangement(typeGroups.of);
  const std::vector<int> commOrder = Arrangement(commGroups.of);
  OwnedMatrix<float> Y(nComm, nTypes);
  std::vector<char*> commLabels, typeCodes, species;
  std::vector<int> commGroupOf, typeGroupOf;
  std::vector<int> typeNumbers;
  for (int c = 0; c < nComm; ++c) {
    const int from = commOrder[static_cast<std::size_t>(c)];
    // The table is permuted on both axes. Row c is community commOrder[c], and column t is type
    // typeOrder[t] of the level.
    for (int t = 0; t < nTypes; ++t) Y[c][t] = th.table(L)[from][typeOrder[static_cast<std::size_t>(t)]];
    commLabels.push_back(d.communityLabels[from]);
    commGroupOf.push_back(commGroups.of[static_cast<std::size_t>(from)]);
  }
  for (int t = 0; t < nTypes; ++t) {
    const int from = typeOrder[static_cast<std::size_t>(t)];
    typeCodes.push_back(th.codes(L)[from]);
    typeGroupOf.push_back(typeGroups.of[static_cast<std::size_t>(from)]);
    // Each type keeps its original 1-based number as its label, so a type moved by the grouping
    // can still be identified.
    typeNumbers.push_back(from + 1);
    if (speciesRows) species.push_back(speciesRows[from]);
  }
  NumberLabels typeLabels(typeNumbers);

  // Opened in append mode. The table reaches the report only at Commit, after everything has been
  // written.
  SafeFileWriter report(s.folder + s.report, SafeFileWriter::kAppend);
  std::FILE* fp = report.fp();
  std::fputs("\n", fp);
  WriteReportBanner(fp, "STRUCTURED TABLE ");
  std::fprintf(fp, "Level on trait hierarchy: %d\n", s.level);
  std::fputs("Communities and PFTs are arranged according to groups.\nCommunity group label below each community "
             "label.\n\n",
             fp);
  TypeTablePrinting out;
  out.fp = fp;
  out.print = s.print;
  out.hierarchical = s.hierarchical;
  // Trait labels are listed in hierarchy order; h.order holds 1-based trait numbers.
  for (int i = 0; i < nch; ++i) out.traitLabels.emplace_back(d.traitLabels[h.order[i] - 1]);
  out.nSpecies = d.nSpecies;
  out.species = d.species;
  TypeTable t;
  t.level = L;
  t.nTraits = nch;
  t.nComm = nComm;
  t.nTypes = nTypes;
  t.codes = typeCodes.data();
  t.X = Y.get();
  t.communityLabels = commLabels.data();
  t.typeLabels = typeLabels.get();
  // Species rows are passed only when the map was merged; otherwise none are passed.
  t.speciesRows = speciesRows ? species.data() : nullptr;
  t.groups = TableGroups{TableGroupOption::kCommunityGroups,
                         commGroups.labels,
                         commGroups.count,
                         typeGroups.labels,
                         typeGroups.count,
                         commGroupOf.data(),
                         typeGroupOf.data()};
  PrintTables_iNEW(out, t);
  // A single trait labelled "sp" makes the types the species themselves, so the correspondence
  // would add nothing.
  const bool onlySpecies = nch == 1 && out.traitLabels[0] == "sp";
  if (s.printSpecies && !onlySpecies) {
    std::fprintf(fp, "\nPFT/Species correspondence, level %d:\n", s.level);
    PrintSpp(out, nTypes, speciesRows ? species.data() : nullptr, d.species, typeLabels.get());
  }
  report.Commit();
  std::vector<int> counts;
  // One count per level, from level 0 to the deepest, as the caller stores them.
  for (int k = 0; k < th.levels(); ++k) counts.push_back(th.types(k));
  return counts;
}
