/*
 * Runs the two older explorations of community structure over the session's data. Each one checks
 * its settings and the trait order first, then builds the types of every trait level from all the
 * OTUs and does all its computing before it opens the report. It writes the shared header and then
 * the tables, species lists, indeterminacy and similarities, which are gated by the print flags.
 * The report is finished, then the hierarchy-tables file is written, and only then is the report
 * committed, so a failed tables file leaves the old report in place. The polythetic form adds
 * Gower similarities, clustering and degrees of belonging on top of the same types.
 */
#include "functional/exploration_procedures.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "base/file_access.hpp"
#include "base/option_text.hpp"
#include "base/printing.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/safe_writer.hpp"
#include "base/species_map.hpp"
#include "base/state_codes.hpp"
#include "functional/contingency_tables.hpp"
#include "functional/fuzzy_sets.hpp"
#include "functional/hierarchy_tables.hpp"
#include "functional/report_printing.hpp"
#include "functional/trait_hierarchy.hpp"
#include "groups/belonging.hpp"
#include "groups/clustering.hpp"
#include "groups/fusion_records.hpp"
#include "numeric/matrix_algebra.hpp"
#include "resemblance/conversions.hpp"
#include "resemblance/gower.hpp"

namespace {

// The two forms share the report header; these are its differences.
enum class Form { kMonothetic, kPolythetic };

// Refuses empty data, missing codes or trait order, and fuzzy, partition or pooling codes outside
// their ranges. Each message begins with the caller's name, and these checks run before any file
// is opened.
void CheckCommon(const ExplorationSettings& s, const CommunityDataView& d, const HierarchyCodesView& h,
                 const char* who) {
  const std::string name(who);
  Require(d.nTraits >= 1 && d.nComm >= 1 && d.nOTU >= 1, (name + ": no data").c_str());
  Require(h.codes != nullptr && h.order != nullptr, (name + ": the session holds no trait codes").c_str());
  Require(OptionCode(s.fuzzy) >= 0 && OptionCode(s.fuzzy) <= 3, (name + ": fuzzy transformation outside 0-3").c_str());
  Require(OptionCode(s.part) >= 1 && OptionCode(s.part) <= 3, (name + ": data partition outside 1-3").c_str());
  Require(s.pooling == OtuPooling::kMonothetic || s.pooling == OtuPooling::kPolythetic,
          (name + ": pooling of populations outside 1-2").c_str());
}

// The report, appended or begun anew as the session's prindaMode says; it
// replaces the old report when committed, after the hierarchy-tables file.
SafeFileWriter OpenExplorationReport(const ExplorationSettings& s) {
  // The version line is written only when the report is begun anew, so an appended report does not
  // repeat it.
  SafeFileWriter file(s.folder + s.report, s.appendReport ? SafeFileWriter::kAppend : SafeFileWriter::kReplace);
  if (!s.appendReport) std::fprintf(file.fp(), "\n%s\n", version);
  return file;
}

// The order is 1-based: with order {3, 1, 2} the labels are those of traits 3, 1 and 2. An entry
// outside 1 to nTraits, or a view with no trait labels, gives an empty label instead of an
// out-of-bounds read.
std::vector<std::string> LabelsByPriority(const CommunityDataView& d, const int* order) {
  std::vector<std::string> labels;
  for (int i = 0; i < d.nTraits; ++i) {
    const int k = order[i] - 1;
    labels.emplace_back(k >= 0 && k < d.nTraits && d.traitLabels ? d.traitLabels[k] : "");
  }
  return labels;
}

// A lone "sp" trait already lists the species in every table row, so callers then skip the
// separate species correspondence.
bool OnlySpeciesTrait(const std::vector<std::string>& labels) { return labels.size() == 1 && labels[0] == "sp"; }

// Steps 1 to 7 of the header (the traits already in their order of priority).
void WriteExplorationHeader(std::FILE* fp, Form form, const ExplorationSettings& s, const CommunityDataView& d,
                 const std::vector<std::string>& labels) {
  // The two forms differ in the trait lines ("types" with "%g\t" weights against "type" with
  // "%-3.0g") and in the Gower line. The monothetic form prints it only under polythetic pooling;
  // the polythetic form always prints it, after the clustering method. Pooling and partition codes
  // are 1-based, so they are shifted down by one to index their option texts.
  WriteSessionReportHeader(fp, "EXPLORATION OF COMMUNITY DATA STRUCTURES", s.sessionName, s.formattedData,
                           s.rawData);
  std::fputs("Trait set:        ", fp);
  // In hierarchical mode the labels go on their own "Order:" line, below the "Trait set:" heading.
  if (s.hierarchical) std::fputs("\nOrder:            ", fp);
  for (const std::string& label : labels) PrintLabelInRow(fp, label);
  std::fputs("\nNumber of states: ", fp);
  for (int i = 0; i < d.nTraits; ++i) std::fprintf(fp, "%-3d", d.traitStates[i]);
  if (form == Form::kMonothetic) {
    std::fputs("\nTrait types:       ", fp);
    for (int i = 0; i < d.nTraits; ++i) std::fprintf(fp, "%-3d", d.traitTypes[i]);
    std::fputs("\nTrait weights:     ", fp);
    for (int i = 0; i < d.nTraits; ++i) std::fprintf(fp, "%g\t", static_cast<double>(d.traitWeights[i]));
  } else {
    std::fputs("\nTrait type:       ", fp);
    for (int i = 0; i < d.nTraits; ++i) std::fprintf(fp, "%-3d", d.traitTypes[i]);
    std::fputs("\nTrait weight:     ", fp);
    for (int i = 0; i < d.nTraits; ++i) std::fprintf(fp, "%-3.0g", static_cast<double>(d.traitWeights[i]));
  }
  std::fprintf(fp, "\nPooling of populations: %s\n", OptionText(poolCSToptInfo, OptionCode(s.pooling) - 1));
  const char* gowerLine = "Gower similarity index between populations modified to count matching absences in "
                          "binary traits? %s\n";
  if (form == Form::kMonothetic) {
    if (s.pooling == OtuPooling::kPolythetic) std::fprintf(fp, gowerLine, OptionText(YesNotInfo, s.doubleAbsence));
  } else {
    std::fprintf(fp, "\nClustering method of populations: %s\n",
                 OptionText(clusMethInfo, OptionCode(s.clusteringMethod)));
    std::fprintf(fp, gowerLine, OptionText(YesNotInfo, s.doubleAbsence));
    // The line appears only when no weight is exactly 0; weights {1, 0, 1} suppress it.
    const bool allWeighted =
        std::none_of(d.traitWeights, d.traitWeights + d.nTraits, [](float w) { return w == 0; });
    if (allWeighted) std::fputs("All traits were considered in the computation of Gower similarity index.\n", fp);
  }
  WriteCommunityLabels(fp, d.nComm, d.communityLabels);
  std::fprintf(fp, "\nFuzzy transformation: %s\n", OptionText(fuzzyInfo, OptionCode(s.fuzzy)));
  // Only these two modes use the fuzziness, as the fuzzy-set step of HierarchicalAccum shows.
  if (s.fuzzy == FuzzyMode::kGlobal || s.fuzzy == FuzzyMode::kPairwise)
    std::fprintf(fp, "      Degree of fuzziness: %g\n", static_cast<double>(s.fuzziness));
  std::fprintf(fp, "Data partition type: %s\n\n", OptionText(partInfo, OptionCode(s.part) - 1));
}

// The species map merged by the types of one level: a copy of the OTU rows,
// the rows of one type merged into its first (MergeSpeciesRows).
struct TypeSpecies {
  OwnedMatrix<char> rows;
  int nTypes = 0;
  char** get() const { return rows.get(); }
};

// With no map or no species the result is empty (null rows, nTypes 0), and callers pass those null
// rows on as "no species rows". Each row is allocated one byte wider than the nSpecies flags
// copied into it. MergeSpeciesRows works on a copy of the level's track, never on the hierarchy's
// own array.
TypeSpecies SpeciesOfTypeMap(char** map, int nOTU, int nSpecies, const int* track) {
  TypeSpecies out;
  if (!map || nSpecies < 1) return out;
  out.rows = OwnedMatrix<char>(nOTU, nSpecies + 1);
  for (int o = 0; o < nOTU; ++o) std::memcpy(out.rows[o], map[o], static_cast<std::size_t>(nSpecies));
  std::vector<int> ids(track, track + nOTU);
  out.nTypes = MergeSpeciesRows(nOTU, nSpecies, out.rows.get(), ids.data());
  return out;
}

// The species names in byte order under a rule of 46 dashes.
void WriteSortedSpecies(std::FILE* fp, const CommunityDataView& d) {
  // A null species array yields the heading and rule with no names. The sort compares bytes with
  // strcmp, so upper case sorts before lower case.
  std::vector<std::string> names;
  for (int s = 0; s < d.nSpecies && d.species; ++s) names.emplace_back(CellText(d.species[s]));
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::strcmp(a.c_str(), b.c_str()) < 0;
  });
  std::fprintf(fp, "\nSpecies name\n%s\n", std::string(46, '-').c_str());
  for (const std::string& name : names) std::fprintf(fp, "%-s\n", name.c_str());
}

// HierarchicalAccumPolythetic passes its single-level copy of the settings here, so every table of
// that report prints without level numbers.
TypeTablePrinting Printing(std::FILE* fp, const ExplorationSettings& s, const CommunityDataView& d,
                           const std::vector<std::string>& labels) {
  TypeTablePrinting p;
  p.fp = fp;
  p.print = s.print;
  p.hierarchical = s.hierarchical;
  p.traitLabels = labels;
  p.nSpecies = d.nSpecies;
  p.species = d.species;
  return p;
}

// Plain group option, no type labels and no pooled states. The pairwise fuzzy tables overwrite
// nComm, X and the community labels; the polythetic report sets the groups.
TypeTable LevelTypes(const CommunityDataView& d, const TraitHierarchy& th, int L, char** speciesRows) {
  TypeTable t;
  t.level = L;
  t.nTraits = d.nTraits;
  t.nComm = d.nComm;
  t.nTypes = th.types(L);
  t.codes = th.codes(L);
  t.X = th.table(L);
  t.communityLabels = d.communityLabels;
  t.speciesRows = speciesRows;
  return t;
}

// The sum of the upper triangle over the number of pairs; none with a single
// community.
void WriteAverageIndeterminacy(std::FILE* fp, int nComm, double** indet, int digits) {
  // Counting in 64 bits keeps nComm * (nComm - 1) from overflowing int. With 4 communities there
  // are 6 pairs; a single community gives 0 pairs and prints NA.
  const std::int64_t pairs = static_cast<std::int64_t>(nComm) * (nComm - 1) / 2;
  if (pairs < 1) {
    std::fputs("\nAverage indeterminacy: NA\n", fp);
    return;
  }
  double sum = 0;
  // Only j > i is summed, so the diagonal and the mirrored lower half are never read.
  for (int i = 0; i < nComm; ++i)
    for (int j = i + 1; j < nComm; ++j) sum += indet[i][j];
  std::fprintf(fp, "\nAverage indeterminacy: %.*g\n", ClampDigits(digits), sum / static_cast<double>(pairs));
}

// The common first step: W partitioned, the traits in their order of
// priority, the types of every level from all the OTUs.
TraitHierarchy BuildTypes(const ExplorationSettings& s, const CommunityDataView& d, const HierarchyCodesView& h) {
  // DataPartition rewrites W in place (sums takes one value per community), and Reorder puts the
  // codes and trait arrays in priority order. The hierarchy is then built from every OTU over all
  // nTraits levels, whatever isHierarchical says.
  OwnedMatrix<float> sums(d.nComm, 1);
  DataPartition(s.part, d.nOTU, d.nComm, d.W, sums);
  Reorder(d.nTraits, d.nOTU, h.order, d.traitStates, h.codes, d.traitTypes, d.traitRanges, d.traitWeights);
  return Hierarchy(d.nTraits, d.nTraits, d.nComm, d.nOTU, h.codes, d.W);
}

// Reorder and LabelsByPriority index through the order, and the polythetic form reads code
// characters 2i and 2i + 1, so both are checked first. With 3 traits the order {2, 2, 1} is
// refused at the second 2, and a code shorter than 6 characters is refused.
void CheckOrder(const CommunityDataView& d, const HierarchyCodesView& h, const char* who) {
  std::vector<char> seen(static_cast<std::size_t>(d.nTraits), 0);
  for (int i = 0; i < d.nTraits; ++i) {
    const int k = h.order[i];
    Require(k >= 1 && k <= d.nTraits && !seen[static_cast<std::size_t>(k - 1)],
            (std::string(who) + ": trait order is not a permutation").c_str());
    seen[static_cast<std::size_t>(k - 1)] = 1;
  }
  for (int o = 0; o < d.nOTU; ++o)
    Require(h.codes[o] && std::strlen(h.codes[o]) >= 2 * static_cast<std::size_t>(d.nTraits),
            (std::string(who) + ": a code is shorter than its traits").c_str());
}

}  // namespace

ExplorationResult HierarchicalAccum(const ExplorationSettings& s, const CommunityDataView& d,
                                    const HierarchyCodesView& h, char** speciesMap) {
  CheckCommon(s, d, h, "HierarchicalAccum");
  CheckOrder(d, h, "HierarchicalAccum");
  const int nch = d.nTraits, nComm = d.nComm;
  // Without a hierarchy only level 0 is reported, although the types of every level are built.
  const int nLevels = s.hierarchical ? nch : 1;
  const std::vector<std::string> labels = LabelsByPriority(d, h.order);

  TraitHierarchy th = BuildTypes(s, d, h);
  std::vector<OwnedMatrix<double>> indet;
  // The quantitative partition measures no indeterminacy: each level gets a fresh nComm by nComm
  // matrix, so indet[L] exists for every level that is printed.
  if (s.part != DataPartition::kQuantitative) {
    indet = Indeterminacy(nch, nComm, th.typeCounts(), th.tables());
  } else {
    for (int L = 0; L < nch; ++L) indet.emplace_back(nComm, nComm);
  }
  std::vector<TypeSpecies> species;
  // The species rows of each level are merged by that level's track, so a type's row holds the
  // species of all its OTUs.
  for (int L = 0; L < nLevels; ++L) species.push_back(SpeciesOfTypeMap(speciesMap, d.nOTU, d.nSpecies, th.track(L)));

  // The report opens only after the types, indeterminacies and species maps are all built.
  SafeFileWriter report = OpenExplorationReport(s);
  std::FILE* fp = report.fp();
  WriteExplorationHeader(fp, Form::kMonothetic, s, d, labels);
  const TypeTablePrinting out = Printing(fp, s, d, labels);
  for (int L = 0; L < nLevels; ++L) {
    if (s.printTables) {
      PrintTables_iNEW(out, LevelTypes(d, th, L, species[L].get()));
      // The presence and dominance summary follows a table only under the mixed partition.
      if (s.part == DataPartition::kMixed) PrintSummaryNEW(out, nComm, th.types(L), th.table(L), species[L].get());
    }
    if (s.printSpecies && !OnlySpeciesTrait(labels)) {
      if (s.hierarchical) {
        std::fprintf(fp, "\nPFT/Species correspondence, level %d:\n", L + 1);
      } else {
        std::fputs("\nPFT/Species correspondence:\n", fp);
      }
      PrintSpp(out, th.types(L), species[L].get(), d.species, nullptr);
    }
    // Levels print 1-based, and the prefix shares its line with the average indeterminacy that
    // follows.
    if (s.hierarchical) std::fprintf(fp, "\nLevel %d: ", L + 1);
    WriteAverageIndeterminacy(fp, nComm, indet[L], s.print.digits);
    if (s.printIndeterminacy) {
      std::fputs("Indeterminacy matrix: \n", fp);
      PrintHalfMatrix(fp, nComm, indet[L].get(), 0, s.print.digits, s.print.maxColumns);
    }
  }
  if (s.printSpecies) WriteSortedSpecies(fp, d);

  // Global mode runs FuzzyAdj on the hierarchy's own tables, so the weighted tables printed below
  // and the hierarchy-tables file hold the adjusted values. Pairwise mode adjusts copies, one
  // community pair at a time.
  const bool fuzzySets = s.fuzzy == FuzzyMode::kGlobal || s.fuzzy == FuzzyMode::kPairwise;
  if (fuzzySets) {
    TypeSimilarities Sp(th, d.traitTypes, d.traitRanges, d.traitWeights, s.doubleAbsence, s.fuzziness);
    if (s.fuzzy == FuzzyMode::kGlobal) FuzzyAdj(nch, nComm, th.typeCounts(), th.tables(), Sp.get(), s.hierarchical);
    if (s.printTypeSimilarity) {
      for (int L = 0; L < nLevels; ++L) {
        if (s.hierarchical) std::fprintf(fp, "\nLevel %d: ", L + 1);
        std::fputs("Monothetic PFT similarity index: \n", fp);
        PrintReportMatrix(fp, s.print, th.types(L), th.types(L), Sp[L]);
      }
    }
    if (s.printTables) {
      std::fputs("\nContingency tables weighted by fuzzy sets: \n", fp);
      if (s.fuzzy == FuzzyMode::kGlobal) {
        std::vector<char**> rows;
        for (int L = 0; L < nLevels; ++L) rows.push_back(species[L].get());
        PrintTables(out, nLevels, nComm, th.typeCounts(), th.levelCodes(), th.tables(), d.communityLabels,
                    rows.data());
      } else {
        for (int L = 0; L < nLevels; ++L) {
          const int nTypes = th.types(L);
          OwnedMatrix<float> pair(2, nTypes);
          std::vector<double> y(static_cast<std::size_t>(nTypes));
          for (int i = 0; i < nComm; ++i) {
            for (int j = i + 1; j < nComm; ++j) {
              // Both rows are copied afresh for each pair, so the level's table is the same for
              // every pair. Each level prints nComm * (nComm - 1) / 2 tables: 6 for 4 communities.
              std::copy(th.table(L)[i], th.table(L)[i] + nTypes, pair[0]);
              std::copy(th.table(L)[j], th.table(L)[j] + nTypes, pair[1]);
              PairwiseFuzzyAdj(nTypes, pair.get(), Sp[L], y.data());
              std::fprintf(fp, "Community pair %s %s:\n", d.communityLabels[i], d.communityLabels[j]);
              // The two labels live on the stack only while PrintTables_iNEW prints the pair.
              char* pairLabels[] = {d.communityLabels[i], d.communityLabels[j]};
              TypeTable t = LevelTypes(d, th, L, species[L].get());
              t.nComm = 2;
              t.X = pair.get();
              t.communityLabels = pairLabels;
              PrintTables_iNEW(out, t);
            }
          }
        }
      }
    }
  }
  // Finishing before the tables file and committing after it means a tables file that cannot be
  // written leaves the old report whole.
  report.Finish();

  // Pairwise mode leaves no adjusted table per level, so no hierarchy-tables file is written.
  if (s.fuzzy != FuzzyMode::kPairwise) {
    std::vector<HierarchyBlock> blocks;
    for (int L = 0; L < nLevels; ++L) blocks.push_back(HierarchyBlock{th.types(L), th.table(L)});
    WriteHierarchyTablesBlocks(s.folder, s.hierarchy, nComm, blocks, TableLayout::kCommunitiesByRows, "%.12g ");
  }
  report.Commit();
  ExplorationResult result;
  // Type counts cover every built level, even when only level 0 was reported.
  for (int L = 0; L < th.levels(); ++L) result.typeCounts.push_back(th.types(L));
  result.nGroups = s.nGroups;
  result.hierarchical = s.hierarchical;
  return result;
}

ExplorationResult HierarchicalAccumPolythetic(const ExplorationSettings& s, const CommunityDataView& d,
                                              const HierarchyCodesView& h, char** speciesMap) {
  CheckCommon(s, d, h, "HierarchicalAccumPolythetic");
  // Only crisp and belonging modes yield the degrees of belonging that this report prints.
  Require(s.fuzzy == FuzzyMode::kCrisp || s.fuzzy == FuzzyMode::kBelonging,
          "HierarchicalAccumPolythetic: fuzzy transformations 1 and 2 leave no belonging to report");
  Require(s.nGroups >= 1, "HierarchicalAccumPolythetic: fewer than one polythetic group");
  Require(OptionCode(s.clusteringMethod) >= 1 && OptionCode(s.clusteringMethod) <= 5,
          "HierarchicalAccumPolythetic: clustering method outside 1-5");
  CheckOrder(d, h, "HierarchicalAccumPolythetic");
  const int nch = d.nTraits, nComm = d.nComm, n = d.nOTU;

  // Wt before the partition changes W.
  OwnedMatrix<float> Wt(nComm, n);
  // Wt is nComm by n, so the products below pool each community's untransformed values by group.
  TransposeMatrix(n, nComm, d.W, Wt.get());
  TraitHierarchy th = BuildTypes(s, d, h);
  const std::vector<std::string> labels = LabelsByPriority(d, h.order);

  // Reorder has already put the codes in priority order, so column i of B matches traitTypes[i],
  // traitRanges[i] and traitWeights[i].
  OwnedMatrix<float> B(n, nch);
  for (int p = 0; p < n; ++p)
    for (int i = 0; i < nch; ++i) B[p][i] = static_cast<float>(CodePairValue(h.codes[p][2 * i], h.codes[p][2 * i + 1]));
  OwnedMatrix<float> S(n, n);
  GowerMVOpt(n, nch, d.traitTypes, B.get(), S.get(), d.traitRanges, d.traitWeights, s.doubleAbsence);

  // Monothetic groups: identical OTUs pooled. States read from two-character
  // codes are never missing, so a similarity of 1 is the same in every
  // trait and the pools do not depend on the order of the OTUs.
  std::vector<int> identical(static_cast<std::size_t>(n));
  int nIdent = 0;
  // OTUs whose similarity is 1 share a monothetic group. C is a crisp n by nIdent membership, so
  // Xm = Wt·C sums each community's values over the OTUs of each group.
  ClusterIdenticals(n, S.get(), identical.data(), &nIdent, false);
  OwnedMatrix<float> C(n, nIdent);
  CrispBelonging(n, nIdent, identical.data(), C.get());
  OwnedMatrix<float> Xm(nComm, nIdent);
  MatrixProd(nComm, n, n, nIdent, Wt.get(), C.get(), Xm.get());
  // A cut can't give more groups than there are distinct OTUs: asking for 5 groups with 3 distinct
  // OTUs gives 3, and the caller gets that number back.
  const int nGroups = std::min(s.nGroups, nIdent);

  // Polythetic groups: the clustering cut into nGroups.
  std::vector<int> grp(static_cast<std::size_t>(n), 1);
  if (n >= 2) {
    // A clustering of n OTUs records n - 1 fusions, and each record gets its own members row of n
    // entries.
    std::vector<clusterReport> records(static_cast<std::size_t>(n - 1));
    OwnedMatrix<int> members(n - 1, n);
    for (int k = 0; k < n - 1; ++k) records[static_cast<std::size_t>(k)] = clusterReport{0, 0, 0, members[k], 0, 0, 0,
                                                                                         nullptr, nullptr, nullptr,
                                                                                         nullptr};
    // The sum-of-squares method clusters squared distances derived from the similarities; the
    // other methods link the similarities directly.
    if (s.clusteringMethod == ClusteringMethod::kSumOfSquares) {
      OwnedMatrix<float> D(n, n);
      CorrToSqDist(n, S.get(), D.get());
      SumSqCluster(n, D.get(), records.data(), true);
    } else {
      LinkageCluster(n, S.get(), records.data(), false, false, OptionCode(s.clusteringMethod), true);
    }
    GetClusterPartitionNew(n, nGroups, grp.data(), records.data(), OptionCode(s.clusteringMethod));
  }
  OwnedMatrix<float> U(n, nGroups);
  // The belonging mode takes fuzzy degrees from the similarities and the crisp cut; Xp = Wt·U then
  // pools the communities by polythetic group.
  if (s.fuzzy == FuzzyMode::kBelonging) {
    FuzzyBelonging(n, nGroups, S.get(), grp.data(), U.get(), false);
  } else {
    CrispBelonging(n, nGroups, grp.data(), U.get());
  }
  OwnedMatrix<float> Xp(nComm, nGroups);
  MatrixProd(nComm, n, n, nGroups, Wt.get(), U.get(), Xp.get());

  // The group of each type of level 1: that of its representative OTU (the
  // types are numbered in the order of their representatives).
  const int nTypes = th.types(0);
  // The track holds each OTU's 1-based representative. Sorting and removing duplicates lists the
  // representatives in type order: track {1, 1, 3, 3, 5} gives {1, 3, 5}, so type 2 takes the
  // group of OTU 3.
  std::vector<int> representatives(th.track(0), th.track(0) + n);
  std::sort(representatives.begin(), representatives.end());
  representatives.erase(std::unique(representatives.begin(), representatives.end()), representatives.end());
  std::vector<int> typeGroup(static_cast<std::size_t>(nTypes), 0);
  for (int t = 0; t < nTypes && t < static_cast<int>(representatives.size()); ++t)
    typeGroup[static_cast<std::size_t>(t)] = grp[static_cast<std::size_t>(representatives[static_cast<std::size_t>(t)] - 1)];

  // The pooled state of every trait of every polythetic group, whatever the
  // pooling option: the table of the groups shows them.
  const PooledTypes pooledTypes = PoolCSTs(1, th.codes(0), nTypes, typeGroup.data(), nGroups, d.traitTypes, nch);
  int** pooled = pooledTypes.pooled();
  const TypeSpecies species = SpeciesOfTypeMap(speciesMap, n, d.nSpecies, th.track(0));
  OwnedMatrix<char> groupSpecies;
  // Group species are pooled only when there is a map and pooling is polythetic; otherwise the
  // group table has no species rows.
  if (species.rows.get() && s.pooling == OtuPooling::kPolythetic) {
    groupSpecies = OwnedMatrix<char>(nGroups, d.nSpecies + 1);
    PoolSpeciesRows(nTypes, nGroups, d.nSpecies, species.get(), groupSpecies.get(), typeGroup.data());
  }
  NumberLabels groupLabels = NumberLabels::UpTo(nGroups);
  // The copy turns off the hierarchy for the header and the tables, and s itself stays unchanged.
  const ExplorationSettings single = [&] {
    ExplorationSettings copy = s;
    copy.hierarchical = false;
    return copy;
  }();

  SafeFileWriter report = OpenExplorationReport(single);
  std::FILE* fp = report.fp();
  WriteExplorationHeader(fp, Form::kPolythetic, single, d, labels);
  std::fputs("Monothetic PFTs (identical populations for the selected traits were pooled): \n", fp);
  const TypeTablePrinting out = Printing(fp, single, d, labels);
  if (s.printTables) {
    TypeTable t = LevelTypes(d, th, 0, species.get());
    // Option 3 shows each level-0 type with its polythetic group, which is labelled "1" to
    // "nGroups".
    t.groups = TableGroups{TableGroupOption::kTypeGroups, nullptr, 0, groupLabels.get(), nGroups, nullptr,
                           typeGroup.data()};
    PrintTables_iNEW(out, t);
    std::fprintf(fp, "\nDegrees of belonging of %d populations (rows) in %d monothetic groups (columns):\n", n, nIdent);
    PrintReportMatrix(fp, s.print, n, nIdent, C.get());
    std::fputs("\n", fp);
    std::fprintf(fp, "\nPooled performance matrix (%d relevs x %d population monothetic groups):\n", nComm, nIdent);
    PrintReportMatrix(fp, s.print, nComm, nIdent, Xm.get());
    std::fputs("\n", fp);
    std::fputs("\nPopulations pooled according to groups (polythetic PFTs):\n", fp);
    TypeTable p;
    p.nTraits = nch;
    p.nComm = nComm;
    p.nTypes = nGroups;
    p.pooled = pooled;
    p.X = Xp.get();
    p.communityLabels = d.communityLabels;
    p.speciesRows = groupSpecies.get();
    PrintTablesCsmInt(out, p);
    std::fprintf(fp, "\nDegrees of belonging of %d populations (rows) in %d polythetic groups (columns):\n", n,
                 nGroups);
    PrintReportMatrix(fp, s.print, n, nGroups, U.get());
    std::fputs("\n", fp);
    std::fprintf(fp, "\nPooled performance matrix (%d relevs x %d population polythetic groups):\n", nComm, nGroups);
    PrintReportMatrix(fp, s.print, nComm, nGroups, Xp.get());
    std::fputs("\n", fp);
    if (s.part == DataPartition::kMixed) PrintSummaryNEW(out, nComm, nGroups, Xp.get(), groupSpecies.get());
  }
  if (s.printSpecies) {
    if (!OnlySpeciesTrait(labels)) {
      std::fprintf(fp, "\nPFT/Species correspondence, level %d (monothetic PFTs):\n", 1);
      // Under polythetic pooling each type is labelled with its group number, and the species of
      // each group follow.
      if (s.pooling == OtuPooling::kMonothetic) {
        PrintSpp(out, nTypes, species.get(), d.species, nullptr);
      } else {
        NumberLabels typeLabels(typeGroup);
        PrintSpp(out, nTypes, species.get(), d.species, typeLabels.get());
        std::fputs("\n\nPopulations pooled according to groups (polythetic PFTs):\n", fp);
        PrintSpp(out, nGroups, groupSpecies.get(), d.species, nullptr);
      }
    }
    WriteSortedSpecies(fp, d);
  }
  report.Finish();
  // The file receives the polythetic table of nGroups columns, between Finish and Commit like the
  // monothetic form.
  WriteHierarchyTablesFile(s.folder, s.hierarchy, nGroups, nComm, Xp.get(), TableLayout::kCommunitiesByRows);
  report.Commit();

  ExplorationResult result;
  for (int L = 0; L < th.levels(); ++L) result.typeCounts.push_back(th.types(L));
  // The possibly lowered group count goes back to the caller.
  result.nGroups = nGroups;
  result.hierarchical = false;
  return result;
}
