/*
 * Runs the resemblance procedures: nominal resemblance of communities over the trait hierarchy
 * (Resemblance), its non-hierarchical form (ResemblanceNonHier), resemblance between the types of
 * one level (ResemblanceCst), and resemblance from environmental data (EnvRese). Each procedure
 * computes its matrices first, then writes its result files and the appended report through
 * SafeFileWriter, and commits them in one CommitAll call with the report last. The type tables are
 * read from the hierarchy file, except that Resemblance in pairwise fuzzy mode builds the
 * hierarchy from the community data.
 */
#include "functional/community_resemblance_procedures.hpp"

#include <optional>
#include <stdexcept>

#include "base/arrays.hpp"
#include "base/file_access.hpp"
#include "base/option_text.hpp"
#include "base/printing.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "functional/community_resemblance.hpp"
#include "functional/fuzzy_sets.hpp"
#include "functional/hierarchy_tables.hpp"
#include "functional/nominal_resemblance.hpp"
#include "functional/report_printing.hpp"
#include "base/safe_writer.hpp"
#include "functional/trait_hierarchy.hpp"
#include "numeric/centring.hpp"
#include "resemblance/conversions.hpp"
#include "numeric/correlation.hpp"
#include "resemblance/distances.hpp"
#include "resemblance/gower.hpp"

namespace {

using Option = CommunityResemblanceOption;

int Code(Option option) { return OptionCode(option); }

// The session report, appended (fopenck's message and code 4 when it cannot
// be written); it replaces the old report when committed, after the result
// files, so that a run that fails leaves the old report whole.
SafeFileWriter OpenProcedureReport(const ReseProcedureFiles& files) {
  return SafeFileWriter(files.folder + files.report, SafeFileWriter::kAppend);
}

void WriteBanner(std::FILE* fp, const char* title) {
  std::fputs("\n", fp);
  WriteReportBanner(fp, title);
}

void WriteFuzzyLines(std::FILE* fp, FuzzyMode fuzzy, float fuzziness) {
  std::fprintf(fp, "Fuzzy transformation: %s\n", OptionText(fuzzyInfo, OptionCode(fuzzy)));
  // The degree of fuzziness is printed only for the global and pairwise modes.
  if (fuzzy == FuzzyMode::kGlobal || fuzzy == FuzzyMode::kPairwise)
    std::fprintf(fp, "Degree of fuzziness: %g\n", static_cast<double>(fuzziness));
}

// Matrices written one after the other to a result file, which the caller
// commits with the report.
SafeFileWriter WriteResultFile(const ReseProcedureFiles& files, const std::string& name, int n,
                               const std::vector<double**>& matrices) {
  SafeFileWriter file(files.folder + name);
  // The matrices are written in the given order as half matrices, so a reader finds level 1 first
  // and, in the partial file, the global matrix last.
  for (double** m : matrices) PrintHalfMatrix_ff(file.fp(), n, m, 0);
  return file;
}

std::vector<OwnedMatrix<double>> Matrices(int count, int n) {
  std::vector<OwnedMatrix<double>> m;
  for (int k = 0; k < count; ++k) m.emplace_back(n, n);
  return m;
}

// Puts each community's total over the types into marg[c][0]; for example, a row {2,0,3} gives 5.
void TypeTotals(int nComm, int nTypes, float** table, float** marg) {
  for (int c = 0; c < nComm; ++c) {
    marg[c][0] = 0;
    for (int t = 0; t < nTypes; ++t) marg[c][0] += table[c][t];
  }
}

}  // namespace

ReseProcedureResult Resemblance(const ReseProcedureSettings& s, const CommunityDataView& d,
                                const HierarchyCodesView& h) {
  const int opt = Code(s.option);
  Require(opt >= 1 && opt <= 10, "Resemblance: resemblance option outside 1-10");
  Require(s.pooling == OtuPooling::kMonothetic || s.pooling == OtuPooling::kPolythetic,
          "Resemblance: pooling of OTUs outside 1-2");
  Require(OptionCode(s.fuzzy) >= 0 && OptionCode(s.fuzzy) <= 3, "Resemblance: fuzzy transformation outside 0-3");
  const int nch = d.nTraits, nComm = d.nComm;
  Require(nch >= 1 && static_cast<int>(h.typeCounts.size()) >= nch, "Resemblance: no trait hierarchy");
  // Non-hierarchical runs compute level 1 only.
  const int nLevels = s.hierarchical ? nch : 1;

  // Every code string, not only the types of level 1, in the order of priority.
  Reorder(nch, h.codes ? d.nOTU : 0, h.order, d.traitStates, h.codes, d.traitTypes, d.traitRanges, d.traitWeights);
  // Each level's divisor defaults to 1, with an extra slot at index nch, and d2 defaults to the
  // number of level-1 types. Monothetic pooling replaces all of them with LevelDivisors of the
  // trait states.
  std::vector<double> d1(static_cast<std::size_t>(nch) + 1, 1.0);
  double d2 = h.typeCounts[0];
  if (s.pooling == OtuPooling::kMonothetic) {
    const ReseDivisors div = LevelDivisors(nch, d.traitStates);
    for (int L = 0; L < nch; ++L) d1[L] = div.d1[L];
    d2 = d1[nch] = div.d2;
  }

  ReseProcedureResult result;
  result.typeCounts.assign(h.typeCounts.begin(), h.typeCounts.end());
  // One matrix per level plus R[nch], which the partial block below uses for the global sum.
  std::vector<OwnedMatrix<double>> R = Matrices(nch + 1, nComm), R2 = Matrices(nch + 1, nComm);
  OwnedMatrix<float> marg(nComm, 1);
  if (s.fuzzy == FuzzyMode::kPairwise) {
    DataPartition(s.part, d.nOTU, nComm, d.W, marg);
    TraitHierarchy th = Hierarchy(nch, nch, nComm, d.nOTU, h.codes, d.W);
    TypeSimilarities Sp(th, d.traitTypes, d.traitRanges, d.traitWeights, s.doubleAbsence, s.fuzziness);
    // marg is filled from the level-1 table of the hierarchy built here.
    TypeTotals(nComm, th.types(0), th.table(0), marg);
    for (int L = 0; L < nLevels; ++L) {
      PairFuzzyRese(nComm, th.types(L), th.table(L), R[L], R2[L], marg, d1[L], d2, Sp[L], 0, s.option);
    }
    // Type counts are taken from the built hierarchy for every level, even when only level 1 was
    // computed.
    for (int L = 0; L < nch; ++L) result.typeCounts[L] = th.types(L);
  } else {
    HierarchyReadRequest request{s.files.folder, s.files.hierarchy, nLevels, nComm, h.typeCounts, -1};
    const HierarchyTables tables = ReadHierarchyTables(request);
    // Here only the levels actually read update the type counts.
    for (int L = 0; L < nLevels; ++L) result.typeCounts[L] = tables.rows[L];
    TypeTotals(nComm, tables.rows[0], tables.table(0), marg);
    for (int L = 0; L < nLevels; ++L) {
      // Later levels of option 2 reuse the divergence of the totals of level 1.
      const bool reuse = L >= 1 && s.option == Option::kInformationMutual;
      NominalRese(nComm, tables.rows[L], tables.table(L), R[L], reuse ? R2[0].get() : R2[L].get(), marg, d1[L], d2,
                  reuse ? 1 : 0, s.option);
    }
  }
  // Options that keep their result in the second matrix are printed and saved from R2; all other
  // options use R.
  auto M = [&](int L) { return KeepsSecondMatrix(s.option) ? R2[L].get() : R[L].get(); };

  SafeFileWriter report = OpenProcedureReport(s.files);
  std::FILE* fp = report.fp();
  WriteBanner(fp, "RESEMBLANCE OF COMMUNITIES");
  std::fprintf(fp, "Resemblance function: %s\n", OptionText(rese_optInfo, opt - 1));
  WriteFuzzyLines(fp, s.fuzzy, s.fuzziness);
  // Polythetic pooling prints only level 1. The result file below still receives every computed
  // level.
  const int reported = s.pooling == OtuPooling::kPolythetic ? 1 : nLevels;
  if (s.printRese) {
    for (int L = 0; L < reported; ++L) {
      if (s.hierarchical) std::fprintf(fp, "\nLevel %d: ", L + 1);
      std::fprintf(fp, "Nominal resemblances (Option %d):\n", opt);
      PrintHalfMatrix(fp, nComm, M(L), 0, s.print.digits, s.print.maxColumns);
    }
  }
  if (s.printFree) {
    if (s.hierarchical)
      std::fprintf(fp, "Nominal resemblances (Option %d), levels 1 to %d in rows (upper half, free format, no diagonal):\n",
                   opt, nch);
    else
      std::fprintf(fp, "Nominal resemblances (Option %d) (upper half, free format, no diagonal):\n", opt);
    for (int L = 0; L < reported; ++L) {
      PrintHalfMatrix_row(fp, nComm, M(L), 1);
      std::fputs("\n", fp);
    }
  }
  std::vector<double**> saved;
  for (int L = 0; L < nLevels; ++L) saved.push_back(M(L));
  SafeFileWriter resultFile = WriteResultFile(s.files, s.files.result, nComm, saved);

  std::optional<SafeFileWriter> partialFile;
  // Partial resemblances exist only for crisp, monothetic, hierarchical runs, where R[L] holds
  // cumulative values for levels 1..nch.
  if (s.fuzzy == FuzzyMode::kCrisp && s.pooling == OtuPooling::kMonothetic && s.hierarchical) {
    double** global = R[nch].get();
    for (int L = 0; L < nch; ++L) {
      for (int i = 0; i < nComm; ++i) {
        for (int j = i; j < nComm; ++j) {
          // Working from level 1 upward, each level subtracts the next level's value while that
          // value is still cumulative, and the part is added to the global sum. For example, 0.9,
          // 0.6 and 0.2 give parts 0.3, 0.4 and 0.2, whose sum is 0.9. Only entries with j >= i
          // are touched.
          if (L + 1 < nch) R[L][i][j] -= R[L + 1][i][j];
          global[i][j] += R[L][i][j];
        }
      }
    }
    if (KeepsSecondMatrix(s.option)) {
      for (int L = 0; L <= nch; ++L) {
        Correlation(nComm, R[L].get(), R2[L].get());
        if (s.option != Option::kChord) continue;
        for (int i = 0; i < nComm; ++i) {
          // For chord, each upper entry x becomes 2(1-x), with a zero diagonal; for example, 0.75
          // becomes 0.5.
          for (int j = i + 1; j < nComm; ++j) R2[L][i][j] = 2 * (1 - R2[L][i][j]);
          R2[L][i][i] = 0;
        }
      }
    }
    if (s.printPartial) {
      for (int L = 0; L < nch; ++L) {
        std::fprintf(fp, "\nLevel %d: ", L + 1);
        std::fprintf(fp, "Partial resemblances (Option %d):\n", opt);
        PrintHalfMatrix(fp, nComm, M(L), 0, s.print.digits, s.print.maxColumns);
      }
      std::fprintf(fp, "Global resemblances (Option %d):\n", opt);
      PrintHalfMatrix(fp, nComm, M(nch), 0, s.print.digits, s.print.maxColumns);
    }
    std::vector<double**> partial;
    for (int L = 0; L <= nch; ++L) partial.push_back(M(L));
    // The partial file holds the nch partial matrices followed by the global one.
    partialFile.emplace(WriteResultFile(s.files, s.files.partial, nComm, partial));
  }
  // The null entry stands for the partial file when none was written.
  CommitAll({&resultFile, partialFile ? &*partialFile : nullptr, &report});
  return result;
}

void ResemblanceNonHier(const ReseProcedureSettings& s, const CommunityDataView& d) {
  const int opt = Code(s.option);
  // Accepts only options 6, 8 and 10, as codes from Code.
  Require(s.option == Option::kEuclidean || s.option == Option::kAbsoluteValue || s.option == Option::kChord,
          "ResemblanceNonHier: resemblance option other than 6, 8, 10");
  const int nComm = d.nComm;
  const HierarchyTables tables = ReadHierarchyTables({s.files.folder, s.files.hierarchy, 1, nComm, {}, -1});
  OwnedMatrix<double> Rm(nComm, nComm);
  // Communities are the rows of the level-1 table, and its types are the variables.
  NominalReseNonHier(nComm, tables.rows[0], tables.table(0), Rm.get(), s.option);

  SafeFileWriter report = OpenProcedureReport(s.files);
  std::FILE* fp = report.fp();
  WriteBanner(fp, "RESEMBLANCE OF COMMUNITIES");
  std::fprintf(fp, "Resemblance function: %s\n", OptionText(rese_optInfo, opt - 1));
  if (s.printRese) {
    std::fprintf(fp, "Nominal resemblances (Option %d):\n", opt);
    // This procedure prints its matrix with PrintReportLowerHalf instead of PrintHalfMatrix.
    PrintReportLowerHalf(fp, s.print, nComm, Rm.get());
  }
  SafeFileWriter resultFile = WriteResultFile(s.files, s.files.result, nComm, {Rm.get()});
  CommitAll({&resultFile, &report});
}

ReseProcedureResult ResemblanceCst(const ReseProcedureSettings& s, const CommunityDataView& d,
                                   const HierarchyCodesView& h) {
  const int opt = Code(s.option);
  Require(opt >= 1 && opt <= 10, "ResemblanceCst: resemblance option outside 1-10");
  const int nch = d.nTraits, nComm = d.nComm, level = s.level;
  // The chosen level must lie within the hierarchy and within the type counts supplied.
  Require(level >= 1 && level <= nch && static_cast<int>(h.typeCounts.size()) >= nch,
          "ResemblanceCst: level outside the hierarchy");
  ReseProcedureResult result;
  result.typeCounts.assign(h.typeCounts.begin(), h.typeCounts.end());
  const int nBlocks = s.hierarchical ? nch : 1;
  const HierarchyTables tables =
      ReadHierarchyTables({s.files.folder, s.files.hierarchy, nBlocks, nComm, h.typeCounts, level - 1});
  for (int L = 0; L < nBlocks; ++L) result.typeCounts[L] = tables.rows[L];
  // When the level lies beyond the blocks read (a non-hierarchical run with a level above 1), Y is
  // not filled from a table.
  const bool read = level - 1 < nBlocks;
  const int n = result.typeCounts[level - 1];
  OwnedMatrix<float> Y(n, nComm), tm(n, 1);
  if (read) {
    // Transposes the level table so that types are the rows, and the resemblance is computed
    // between types, using communities as the variables.
    for (int t = 0; t < n; ++t)
      for (int c = 0; c < nComm; ++c) Y[t][c] = tables.table(level - 1)[c][t];
  }
  for (int t = 0; t < n; ++t) {
    for (int c = 0; c < nComm; ++c) tm[t][0] += Y[t][c];
  }
  OwnedMatrix<double> R(n, n), R2(n, n);
  // Here the objects are the n types; d1 is 1 and d2 is the number of communities.
  NominalRese(n, nComm, Y.get(), R.get(), R2.get(), tm.get(), 1.0, nComm, 0, s.option);
  double** M = KeepsSecondMatrix(s.option) ? R2.get() : R.get();
  SafeFileWriter resultFile = WriteResultFile(s.files, s.files.result, n, {M});

  SafeFileWriter report = OpenProcedureReport(s.files);
  std::FILE* fp = report.fp();
  WriteBanner(fp, "RESEMBLANCE OF PFTs");
  std::fprintf(fp, "Resemblance function: %s\n", OptionText(rese_optInfo, opt - 1));
  WriteFuzzyLines(fp, s.fuzzy, s.fuzziness);
  // Squared-distance options pass root 1 to the printers.
  const int root = IsSquaredDistance(s.option) ? 1 : 0;
  if (s.printRese) {
    std::fprintf(fp, "Resemblance matrix of PFTs defined at level %d of the trait hierarchy:\n", level);
    PrintHalfMatrix(fp, n, M, 0, s.print.digits, root, s.print.maxColumns);
  }
  if (s.printFree) {
    std::fprintf(fp,
                 "Resemblance matrix of PFTs defined at level %d of the trait hierarchy (upper half, free format, "
                 "no diagonal):\n",
                 level);
    PrintHalfMatrix_row(fp, n, M, 1, root);
  }
  CommitAll({&resultFile, &report});
  return result;
}

void EnvRese(const EnvReseSettings& s, const CommunityDataView& d, double** M) {
  const int n = d.nComm, p = d.nEnv;
  OwnedMatrix<float> E(n, p);
  // E is a copy, so the transformations below leave the session's data unchanged.
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < p; ++k) E[i][k] = d.E[i][k];
  float** e = E.get();
  // Each transformation works in place, with source and target both e.
  switch (s.transformation) {
    case VectorTransformation::kCentreRows: CenterRowsMV(n, p, e, e); break;
    case VectorTransformation::kCentreColumns: CenterColsMV(n, p, e, e); break;
    case VectorTransformation::kNormaliseRows: NormalizeRowsMV(n, p, e, e); break;
    case VectorTransformation::kNormaliseColumns: NormalizeColsMV(n, p, e, e); break;
    case VectorTransformation::kCentreAndNormaliseRows:
      CenterRowsMV(n, p, e, e);
      NormalizeRowsMV(n, p, e, e);
      break;
    case VectorTransformation::kCentreAndNormaliseColumns:
      CenterColsMV(n, p, e, e);
      NormalizeColsMV(n, p, e, e);
      break;
    default: break;
  }
  // This procedure's own rule: no standardisation of the columns.
  const bool euclidean = d.envKind == EcosystemKind::kQuantitativeSameUnits ||
                         d.envKind == EcosystemKind::kQuantitativeDifferentUnits ||
                         d.envKind == EcosystemKind::kBinary ||
                         (d.envKind == EcosystemKind::kMixed && !d.envHasNominal);
  // Quantitative, binary, and mixed data without a nominal variable use Euclidean distance. Any
  // other kind uses Gower's index, which ProbToDissim converts and the report labels 1 - Gower.
  if (euclidean) {
    EucliDistMV(n, p, e, M);
  } else {
    GowerMVOpt(n, p, d.envTypes.data(), e, M, nullptr, nullptr, s.doubleAbsence);
    ProbToDissim(n, M, M);
  }

  // In replace mode the report starts with the version line; in append mode it continues the
  // existing report.
  SafeFileWriter report(s.files.folder + s.files.report,
                        s.appendReport ? SafeFileWriter::kAppend : SafeFileWriter::kReplace);
  std::FILE* fp = report.fp();
  if (!s.appendReport) std::fprintf(fp, "%s\n", version);
  WriteReportBanner(fp, "EXPLORATION OF ENVIRONMENTAL DATA STRUCTURE");
  std::fprintf(fp, "Session:       %s \n", s.sessionName.c_str());
  std::fprintf(fp, "Formatted data: %s \n", s.formattedData.c_str());
  std::fprintf(fp, "Number of environmental variables: %d \n\n", p);
  std::fprintf(fp, "Vector transformation: %s\n", OptionText(vecTrOptInfo, OptionCode(s.transformation)));
  std::fputs(euclidean ? "Resemblance option: Euclidean distances\n" : "Resemblance option: 1 - Gower index\n", fp);
  if (s.printRese) {
    std::fputs("\nResemblance matrix:\n", fp);
    PrintHalfMatrix(fp, n, M, 0, s.print.digits, s.print.maxColumns);
  }
  if (s.printFree) {
    std::fputs("\nResemblance matrix (upper half, free format, no diagonal):\n", fp);
    PrintHalfMatrix_row(fp, n, M, 1);
  }
  // M is both the caller's output and the matrix written to the result file.
  SafeFileWriter resultFile = WriteResultFile(s.files, s.files.result, n, {M});
  CommitAll({&resultFile, &report});
}
