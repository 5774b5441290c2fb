/*
 * Runs the randomization test of the nominal resemblances between communities. Randomization
 * copies W and the state codes, puts the traits in their order of priority, and pools OTUs of
 * identical codes into the level-1 types that the test uses. It gets the observed resemblances
 * from a DataSetResemblance. Iterations 2..niter build random data sets with the chosen null
 * model, feed them through the same object and count random values that reach the observed ones.
 * ReseRandomizationOutcome collects what the file writers read, and every SafeFileWriter is
 * committed together only at the end.
 */
#include "functional/resemblance_randomization.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "base/file_access.hpp"
#include "base/missing.hpp"
#include "base/printing.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "base/rounding.hpp"
#include "base/safe_writer.hpp"
#include "groups/null_models.hpp"
#include "groups/randomization_support.hpp"
#include "groups/structure_evaluation.hpp"
#include "numeric/pooling.hpp"
#include "numeric/random.hpp"

namespace {

using Option = CommunityResemblanceOption;

// NaN is passed through unrounded, so a resemblance that cannot be computed stays NaN and later
// gives a NaN probability.
double RoundSix(double x) { return std::isnan(x) ? x : Round(x, 6); }

// One n x n matrix per level: `own` holds the storage and `ptr` holds the row pointers that the
// C-style routines take as double***. With zero levels it is empty and must not be indexed.
struct LevelMatrices {
  std::vector<OwnedMatrix<double>> own;
  std::vector<double**> ptr;
  LevelMatrices(int levels, int n) {
    for (int l = 0; l < levels; ++l) {
      own.emplace_back(n, n);
      ptr.push_back(own.back().get());
    }
  }
  // No bounds check: l must be below the level count given to the constructor.
  double** operator[](int l) const { return ptr[l]; }
};

// The resemblances of one data set: the rows of W pooled in windows of
// communities, their trait hierarchy, then Rese (all pairs) or
// ReseNeighbours (the pairs a window step apart).
class DataSetResemblance {
 public:
  // pooled_ must have room for the most rows any later Compute passes: n0 for the observed data,
  // nRecords for random taxon. R_ and R2_ hold one nComm x nComm matrix per trait. s_ is a
  // reference, so the settings must outlive this object.
  DataSetResemblance(const ResemblanceRandomizationSettings& s, const TraitCodingView& traits, int nComm, int maxRows)
      : s_(s), traits_(traits), nch_(traits.nTraits), nComm_(nComm), pooled_(maxRows, nComm),
        marg_(nComm, 1), R_(traits.nTraits, nComm), R2_(traits.nTraits, nComm) {}

  // Returns the hierarchy of the pooled data (its tables for the
  // random-data file).
  TraitHierarchy Compute(int nRows, char** codes, float** W, bool allPairs) {
    // Fills pooled_ from the rows of W and sets units_, which bounds every loop over the result
    // matrices.
    SplitMovingWinPool(nRows, nComm_, W, pooled_.get(), s_.windowStep, &units_, false);
    // All nch_ levels of the hierarchy are built from the pooled table.
    TraitHierarchy th = Hierarchy(nch_, nch_, units_, nRows, codes, pooled_.get());
    std::vector<OwnedMatrix<double>> S;
    std::vector<double**> Sp(static_cast<std::size_t>(nch_), nullptr);
    const FuzzyMode mode = s_.resemblance.fuzzy.mode;
    // The per-level type-by-type matrices exist only for the global and pairwise fuzzy modes;
    // otherwise Sp keeps null entries.
    if (mode == FuzzyMode::kGlobal || mode == FuzzyMode::kPairwise) {
      for (int L = 0; L < nch_; ++L) {
        S.emplace_back(th.types(L), th.types(L));
        Sp[L] = S.back().get();
      }
    }
    // Both routines write into R_ and R2_, overwriting the previous call, so M(L) is only valid
    // until the next Compute.
    if (allPairs)
      Rese(units_, th.levelCodes(), th.typeCounts(), Sp.data(), th.tables(), marg_.get(), R_.ptr.data(),
           R2_.ptr.data(), s_.resemblance, traits_);
    else
      ReseNeighbours(units_, th.levelCodes(), th.typeCounts(), Sp.data(), th.tables(), marg_.get(), R_.ptr.data(),
                     R2_.ptr.data(), s_.resemblance, traits_, s_.windowStep);
    // The hierarchy is returned so its tables can be printed to the random-data file.
    return th;
  }
  int units() const { return units_; }
  // The matrix of the test: the second one for the correlation and the chord
  // distance.
  double** M(int L) const {
    const Option o = s_.resemblance.option;
    // The correlation and the chord distance are tested on R2_; every other option is tested on
    // R_.
    return o == Option::kCorrelation || o == Option::kChord ? R2_[L] : R_[L];
  }

 private:
  // Held by reference; see the constructor.
  const ResemblanceRandomizationSettings& s_;
  TraitCodingView traits_;
  int nch_, nComm_;
  int units_ = 0;
  OwnedMatrix<float> pooled_, marg_;
  LevelMatrices R_, R2_;
};

// What the files are written from, per level in use: the rounded observed
// resemblances, their probabilities and, when asked for, the means and
// standard deviations of the random resemblances.
struct ReseRandomizationOutcome {
  // means and deviations get zero levels when moments is false; callers index them only under
  // o.moments or when sums exist.
  ReseRandomizationOutcome(int levels, int n, bool moments)
      : obs(levels, n), prob(levels, n), means(moments ? levels : 0, n), deviations(moments ? levels : 0, n),
        moments(moments) {}
  LevelMatrices obs, prob, means, deviations;
  bool moments;
  // Stays false until the probabilities are computed. While false, the probabilities are NaN and
  // the distribution records get NaN.
  bool tested = false;
  // levels: levels in use (nch when hierarchical, else 1); printed: how many of them the report
  // shows.
  int levels = 0, printed = 0, units = 0;
};

// The probability file: per level, the upper half with its diagonal (0).
void WriteReseProbabilities(std::FILE* fp, int ncsm, const ReseRandomizationOutcome& o) {
  // Per level, each row from its diagonal: ncsm 3 writes 0, p01, p02, 0, p12, 0.
  for (int l = 0; l < o.levels; ++l)
    for (int i = 0; i < ncsm; ++i)
      for (int j = i; j < ncsm; ++j) std::fprintf(fp, "%g\n", j > i ? o.prob[l][i][j] : 0.0);
}

// The frequency-distribution file: the class count, then, when the null
// distributions were collected, a record per level and pair of communities.
void WriteReseDistributions(std::FILE* fp, int niter, int announced, bool collected, int ncsm, DistributionStore& store,
                            const ReseRandomizationOutcome& o, int digits) {
  // The class count is written even when nothing was collected, so the file always starts with it.
  const int nClasses = DistributionClassCount(niter, true);
  std::fprintf(fp, "%d\n", nClasses);
  if (!collected) return;
  std::vector<float> values(niter), limits(nClasses);
  std::vector<int> freq(nClasses);
  double mean = 0, sd = 0;
  char text[96];
  // b walks level, i, j>i in the same order that storeSet filled the blocks. With ncsm 3, level 0
  // gives blocks 0..2 for (0,1), (0,2), (1,2) and level 1 gives blocks 3..5.
  int b = 0;
  for (int l = 0; l < o.levels; ++l)
    for (int i = 0; i < ncsm; ++i)
      for (int j = i + 1; j < ncsm; ++j, ++b) {
        std::snprintf(text, sizeof text, "Frequency distribution: %d %d", announced, b + 1);
        HandleEventInfoWhere2(text);
        store.Read(b, values.data(), false);
        // Each record gets the observed value and its probability; mean and sd are outputs that
        // are reused for every record.
        SaveDistribution(fp, niter, values.data(), freq.data(), nClasses, limits.data(), o.obs[l][i][j],
                         o.tested ? o.prob[l][i][j] : kNaN, &mean, &sd, digits);
      }
}

// The probabilities of the report, below its heading: the adjacent pairs on
// lines, or all pairs in a matrix.
void WriteReseProbabilityReport(std::FILE* fp, const ResemblanceRandomizationSettings& s, const CommunityDataView& d,
                                const ReseRandomizationOutcome& o, const ResemblanceRandomizationResult& result) {
  const int opt = OptionCode(s.resemblance.option);
  const bool hierarchical = s.resemblance.fuzzy.hierarchical;
  const int digits = s.print.digits, maxCols = s.print.maxColumns, nUnits = o.units;
  // The correlation is tested in the upper tail, the other options in the lower one.
  const char* tailLabel = s.resemblance.option == Option::kCorrelation ? "P(Xo >= X) " : "P(Xo < X) ";
  if (!s.allPairs) {
    std::fprintf(fp, "\nProbabilities %scomparing adjacent communities.\n", tailLabel);
    std::fprintf(fp, "Nominal resemblances (X) (option %d) are indicated.\n", opt);
    const int w = s.windowStep;
    // Without community labels, an empty string is printed.
    auto label = [&](int i) { return d.communityLabels ? d.communityLabels[i] : ""; };
    for (int l = 0; l < o.printed; ++l) {
      if (hierarchical) std::fprintf(fp, "\nLevel %d: ", l + 1);
      std::fprintf(fp, "\nCommunities:\n");
      // Pairs run while i + w < nUnits: nUnits 5 and w 2 give 0-2, 1-3, 2-4.
      for (int i = 0; i + w < nUnits; ++i) std::fprintf(fp, "%s-%s\t", label(i), label(i + w));
      std::fprintf(fp, "\nNominal resemblances:\n");
      for (int i = 0; i + w < nUnits; ++i) PrintSefValue(fp, "%.*g\t", digits, o.obs[l][i][i + w]);
      std::fprintf(fp, "\nProbabilities:\n");
      for (int i = 0; i + w < nUnits; ++i) PrintSefValue(fp, "%.*g\t", digits, o.prob[l][i][i + w]);
      if (o.moments) {
        std::fprintf(fp, "\nAverage random resemblances:\n");
        for (int i = 0; i + w < nUnits; ++i) PrintSefValue(fp, "%.*g\t", digits, o.means[l][i][i + w]);
        std::fprintf(fp, "\nStandard deviations of random resemblances:\n");
        for (int i = 0; i + w < nUnits; ++i) PrintSefValue(fp, "%.*g\t", digits, o.deviations[l][i][i + w]);
      }
    }
    return;
  }
  // The matrix comes from result.rese, which holds the observed values above the diagonal and the
  // probabilities below it.
  std::fprintf(fp, "\nProbabilities %sare given below the diagonal.\n", tailLabel);
  std::fprintf(fp, "Nominal resemblances (X) (option %d) are given in the upper half matrix.\n", opt);
  for (int l = 0; l < o.printed; ++l) {
    if (hierarchical) std::fprintf(fp, "\nLevel %d: ", l + 1);
    std::fprintf(fp, "Nominal resemblances (upper half), probabilities (below diagonal):\n");
    PrintMatrix(fp, nUnits, nUnits, result.rese[l].get(), digits, 0, maxCols);
    if (o.moments) {
      std::fprintf(fp, "\nAverage random resemblances:\n");
      PrintHalfMatrix(fp, nUnits, o.means[l], 0, digits, maxCols);
      std::fprintf(fp, "\nStandard deviations of random resemblances:\n");
      PrintHalfMatrix(fp, nUnits, o.deviations[l], 0, digits, maxCols);
    }
  }
}

}  // namespace

ResemblanceRandomizationResult Randomization(const ResemblanceRandomizationSettings& s,
                                             const CommunityDataView& d, const HierarchyCodesView& h,
                                             const ResemblanceRandomizationFiles& files,
                                             const ResemblanceRandomizationSeams& seams) {
  const int nch = d.nTraits, tcst = d.nOTU, ncsm = d.nComm, niter = s.niter;
  const int opt = OptionCode(s.resemblance.option);
  // These checks run before the seed, copies or files are touched.
  Require(nch >= 1 && tcst >= 1 && ncsm >= 1, "Randomization: no traits, OTUs or communities");
  Require(opt >= 1 && opt <= 10, "Randomization: resemblance option outside 1-10");
  Require(OptionCode(s.nullModel) >= 1 && OptionCode(s.nullModel) <= 5, "Randomization: null model outside 1-5");
  Require(s.windowStep >= 1 && s.windowStep <= ncsm, "Randomization: window outside 1..communities");
  Require(h.codes && h.order, "Randomization: no state codes");
  Require(s.nullModel != NullModel::kRandomTaxon || static_cast<int>(s.randomizedTraits.size()) >= nch,
          "Randomization: no choice of the randomized traits");

  // 1. Time and seeds.
  const std::time_t time0 = std::time(nullptr);
  ResemblanceRandomizationResult result;
  // The seed used is kept in the result and the report heading, so a clock-seeded run can be
  // repeated.
  result.seed = s.seedFromClock ? static_cast<unsigned>(time0) : s.seed;
  InitRndNumberGenerator(result.seed);

  // 2. Copies of the data; the traits in the order of priority.
  OwnedMatrix<float> W(tcst, ncsm), totals(ncsm, 1);
  // W is copied row by row so the view's array is left as it is; DataPartition then transforms
  // only the copy.
  for (int i = 0; i < tcst; ++i) std::memcpy(W[i], d.W[i], sizeof(float) * static_cast<std::size_t>(ncsm));
  DataPartition(s.part, tcst, ncsm, W.get(), totals.get());
  std::vector<int> states(d.traitStates, d.traitStates + nch), types(d.traitTypes, d.traitTypes + nch);
  std::vector<float> ranges(d.traitRanges, d.traitRanges + nch), weights(d.traitWeights, d.traitWeights + nch);
  // Two code characters per trait plus a terminator.
  const int codeLength = 2 * nch + 1;
  OwnedMatrix<char> codes(tcst, codeLength);
  for (int i = 0; i < tcst; ++i) std::strncpy(codes[i], h.codes[i], static_cast<std::size_t>(2 * nch));
  // Traits, their arrays and the code characters are put in the order of priority given by
  // h.order.
  Reorder(nch, tcst, h.order, states.data(), codes.get(), types.data(), ranges.data(), weights.data());
  const TraitCodingView traits{nch, states.data(), types.data(), ranges.data(), weights.data()};

  // 3. The data in hierarchy order: the types of level 1 (OTUs of identical
  // codes pooled) are the OTUs of the test. The presences of each community
  // are counted here, from its positive values: the session's ncst counts
  // every nonzero value (-999 too) and holds zeros after a load, so it cannot
  // size the presence list nor bound the random placement.
  int n0 = 0;
  {
    // A scratch copy for Hierarchy, so W is only overwritten from the pooled level-1 table below.
    OwnedMatrix<float> pooledRows(tcst, ncsm);
    for (int i = 0; i < tcst; ++i) std::memcpy(pooledRows[i], W[i], sizeof(float) * static_cast<std::size_t>(ncsm));
    TraitHierarchy th = Hierarchy(1, nch, ncsm, tcst, codes.get(), pooledRows.get());
    // Rows 0..n0-1 of codes and W are replaced by the pooled types. The table is community by
    // type, hence the [j][i] read; later steps read no rows past n0.
    n0 = th.types(0);
    for (int i = 0; i < n0; ++i) {
      std::memcpy(codes[i], th.codes(0)[i], static_cast<std::size_t>(codeLength));
      for (int j = 0; j < ncsm; ++j) W[i][j] = th.table(0)[j][i];
    }
  }
  std::vector<int> richness(ncsm, 0);
  long nRecords = 0;
  for (int j = 0; j < ncsm; ++j) {
    // Only positive values count, so 0 and -999 are absences. Communities with 2, 0 and 4
    // presences give nRecords 6.
    for (int i = 0; i < n0; ++i) richness[j] += W[i][j] > 0;
    nRecords += richness[j];
  }

  const bool hierarchical = s.resemblance.fuzzy.hierarchical;
  const int levels = hierarchical ? nch : 1;
  // A single level is printed when the data are not hierarchical or the pooling is polythetic.
  const int printed = (!hierarchical || s.resemblance.pooling == OtuPooling::kPolythetic) ? 1 : levels;
  const Tail tail = s.resemblance.option == Option::kCorrelation ? Tail::kUpper : Tail::kLower;
  const int digits = s.print.digits, maxCols = s.print.maxColumns;

  // 4., 5. Working data; the observed data pooled and their hierarchy.
  const int rows = static_cast<int>(std::max<long>(nRecords, n0));
  DataSetResemblance dataSet(s, traits, ncsm, rows);
  // The observed resemblances are computed for all pairs even when only adjacent pairs are tested,
  // so the report matrix and the files are full.
  TraitHierarchy observedTables = dataSet.Compute(n0, codes.get(), W.get(), true);
  const int nUnits = dataSet.units();
  result.units = nUnits;

  // 6., 7. Observed resemblances, rounded; every count starts at 1.
  ReseRandomizationOutcome o(levels, ncsm, s.meansAndDeviations);
  o.levels = levels;
  o.printed = printed;
  o.units = nUnits;
  const LevelMatrices& obs = o.obs;
  LevelMatrices counts(levels, ncsm), rnd(levels, ncsm);
  std::unique_ptr<LevelMatrices> sums, squares;
  if (s.meansAndDeviations) {
    sums = std::make_unique<LevelMatrices>(levels, ncsm);
    squares = std::make_unique<LevelMatrices>(levels, ncsm);
  }
  for (int l = 0; l < levels; ++l)
    for (int i = 0; i < nUnits; ++i) {
      // The diagonal is copied unrounded into both obs and rnd. The random loop writes only
      // off-diagonal cells, so rnd's diagonal is set here once.
      o.obs[l][i][i] = rnd[l][i][i] = dataSet.M(l)[i][i];
      for (int j = i + 1; j < nUnits; ++j) {
        // The observed data count as the first of the niter data sets: counts start at 1, and the
        // sums include the observed value.
        const double v = RoundSix(dataSet.M(l)[i][j]);
        o.obs[l][i][j] = v;
        counts[l][i][j] = 1;
        if (sums) {
          (*sums)[l][i][j] += v;
          (*squares)[l][i][j] += v * v;
        }
      }
    }

  // 8. The observed part of the random-data file. Every file of the test
  // replaces its old file only when all are complete (CommitAll below).
  std::optional<SafeFileWriter> rdata;
  // The random-data file is written only when asked for and named.
  if (s.saveRandomData && !files.randomData.empty()) {
    rdata.emplace(files.randomData);
    // Random partition makes no random sets, so there is no observed section to compare with.
    if (s.nullModel != NullModel::kRandomPartition) {
      std::fprintf(rdata->fp(), "Observed data:\n");
      if (seams.printTables) seams.printTables(rdata->fp(), observedTables, levels);
      std::fprintf(rdata->fp(), "\nObserved resemblance matrix:\n");
      PrintHalfMatrix(rdata->fp(), ncsm, obs[0], 0, digits, maxCols);
    }
  }

  // 9. Null distributions: one block per level in use and pair of communities.
  const int pairs = ncsm * (ncsm - 1) / 2;
  std::unique_ptr<DistributionStore> store;
  // Only the nominal-resemblance choice collects values. Any other nonzero choice still makes a
  // store with zero blocks, so the distribution file gets its class count.
  const bool collect = s.distributions == NullDistributions::kNominalResemblances && niter >= 1;
  if (OptionCode(s.distributions) >= 1 && niter >= 1)
    store = std::make_unique<DistributionStore>(collect ? levels * pairs : 0, niter);
  // Value k of each block is the data set k, in the level, i, j>i order that
  // WriteReseDistributions reads back; k = 1 is the observed set.
  auto storeSet = [&](int k, const LevelMatrices& m) {
    if (!collect) return;
    int b = 0;
    for (int l = 0; l < levels; ++l)
      for (int i = 0; i < ncsm; ++i)
        for (int j = i + 1; j < ncsm; ++j) store->Put(b++, k, m[l][i][j]);
  };
  storeSet(1, obs);

  // 10. The presence list, OTUs by decreasing number of presences.
  std::vector<int> order(n0);
  std::iota(order.begin(), order.end(), 0);
  // OTUs are ordered by decreasing number of presences; the records below follow that order.
  SortByPresenceSMW(n0, ncsm, order.data(), W.get(), 0, 1);
  // One row per presence: OTU index, community and value. At least one row is allocated so empty
  // data still allocate.
  OwnedMatrix<float> records(static_cast<int>(std::max<long>(nRecords, 1)), 3);
  CodeStrings recordCodes, rndCodes;
  recordCodes.reserve(static_cast<std::size_t>(nRecords));
  {
    int r = 0;
    for (int o : order)
      for (int j = 0; j < ncsm; ++j)
        if (W[o][j] > 0) {
          records[r][0] = static_cast<float>(o);
          records[r][1] = static_cast<float>(j);
          records[r][2] = W[o][j];
          // recordCodes[r] is the code of record r's OTU, in the same order as records.
          recordCodes.emplace_back(codes[o], static_cast<std::size_t>(2 * nch));
          ++r;
        }
  }
  // rndCodes starts as the observed codes; RndTaxon rewrites it each iteration.
  rndCodes = recordCodes;
  // The placement runs in a single step covering all records.
  const int perStep[1] = {static_cast<int>(nRecords)};
  OwnedMatrix<float> work(rows, ncsm);
  OwnedMatrix<char> rndCodeRows(static_cast<int>(std::max<long>(nRecords, 1)), codeLength);
  OwnedMatrix<int> references(static_cast<int>(std::max<long>(nRecords, 1)), nch);

  // 11. Random data sets. The random compositions of the test keep one law,
  // the table's (taken on the first one: the placement, or the uniform law
  // over the tables when trial placements, the same for every seed, keep
  // meeting dead ends).
  const bool randomSets = s.nullModel != NullModel::kRandomPartition;
  RandomCompositionDiagnosis composition;
  long restarts = 0;
  char text[96];
  // k starts at 2 because the observed data are set 1. The loop is skipped entirely for random
  // partition.
  for (int k = 2; k <= niter && randomSets; ++k) {
    std::snprintf(text, sizeof text, "Randomization iteration: %d %d", niter, k);
    HandleEventInfoWhere2(text);
    int dataRows = n0;
    char** dataCodes = codes.get();
    if (s.nullModel == NullModel::kRandomTaxon) {
      // Random taxon: the states of the chosen traits exchanged between the
      // presences; each presence is a row of its own, with its random code.
      for (int r = 0; r < nRecords; ++r) std::fill(references[r], references[r] + nch, 0);
      RndTaxon(recordCodes, rndCodes, references.get(), static_cast<int>(nRecords), nch, s.randomizedTraits.data(),
               s.dependency);
      // Each record becomes a row with only its own community's value, so dataRows becomes
      // nRecords.
      for (int r = 0; r < nRecords; ++r) {
        std::fill(work[r], work[r] + ncsm, 0.0f);
        work[r][static_cast<int>(records[r][1])] = records[r][2];
        std::memcpy(rndCodeRows[r], rndCodes[r].c_str(), rndCodes[r].size() + 1);
      }
      dataRows = static_cast<int>(nRecords);
      dataCodes = rndCodeRows.get();
    } else if (s.nullModel == NullModel::kRandomLocation) {
      // Random location draws work from the observed W.
      RndRelLocationData(n0, ncsm, work.get(), W.get(), 1);
    } else {
      const CompositionLaw before = composition.law;
      // A failed placement prints the constraint and throws. No file has been committed yet, so no
      // old file is replaced.
      if (RndCompositionGeneral(work.get(), records.get(), n0, static_cast<int>(nRecords), ncsm, richness.data(), 1,
                                perStep, s.keepRichness, s.keepReleveTotal, &composition) != 1) {
        std::fprintf(stderr, "\nRandom composition, iteration %d: %s.\nThe test ends.\n", k,
                     composition.constraint ? composition.constraint : "the presence records do not fit the data");
        throw RecoveryError(kRecoverToMainMenu);
      }
      restarts += composition.restarts;
      // The law report is printed once, when the law first switches to uniform tables.
      if (composition.law != before && composition.law == CompositionLaw::kUniformTables)
        PrintOverProgress(CompositionLawReport(composition.law, restarts));
      if (composition.restarts > 0) {
        std::snprintf(text, sizeof text, "Random composition %d: %d restarts", k, composition.restarts);
        HandleEventInfoWhere2(text);
      }
      // For composition and location, the location step reshuffles the composed table in place.
      if (s.nullModel == NullModel::kCompositionAndLocation) RndRelLocationData(n0, ncsm, work.get(), work.get(), 1);
    }
    // This overwrites the matrices returned by M, so they are read right after.
    TraitHierarchy th = dataSet.Compute(dataRows, dataCodes, work.get(), s.allPairs);
    for (int l = 0; l < levels; ++l) {
      double** m = dataSet.M(l);
      auto count = [&](int i, int j) {
        const double v = RoundSix(m[i][j]);
        rnd[l][i][j] = v;
        // The random value is rounded and kept in rnd. It counts when ReachesObserved holds for
        // the tail, with ties judged at six decimals.
        if (ReachesObserved(v, obs[l][i][j], tail, TieRule::kSixDecimals)) counts[l][i][j] += 1;
      };
      if (s.allPairs) {
        for (int i = 0; i < nUnits; ++i)
          for (int j = i + 1; j < nUnits; ++j) count(i, j);
      } else {
        // In adjacent mode only the pairs windowStep apart are counted; every other pair keeps its
        // starting count of 1.
        for (int i = 0; i + s.windowStep < nUnits; ++i) count(i, i + s.windowStep);
      }
      // Sums and squares take every pair i<j, in the same rounding as the observed values.
      if (sums)
        for (int i = 0; i < nUnits; ++i)
          for (int j = i + 1; j < nUnits; ++j) {
            const double v = RoundSix(m[i][j]);
            (*sums)[l][i][j] += v;
            (*squares)[l][i][j] += v * v;
          }
    }
    if (rdata) {
      std::FILE* fp = rdata->fp();
      std::fprintf(fp, "\nRandom data, iteration %d:\n", k);
      if (seams.printTables) seams.printTables(fp, th, levels);
      std::fprintf(fp, "\nRandom resemblance matrix, iteration %d:\n", k);
      PrintHalfMatrix(fp, ncsm, rnd[0], 0, digits, maxCols);
      std::fprintf(fp, "\n");
    }
    storeSet(k, rnd);
    if (collect && rdata) std::fprintf(rdata->fp(), "\n");
  }

  // 12., 13. Probabilities: count / niter; the means and deviations of the
  // random resemblances.
  o.tested = randomSets && nUnits >= 2 && niter >= 1;
  for (int l = 0; l < levels; ++l)
    for (int i = 0; i < nUnits; ++i)
      for (int j = i + 1; j < nUnits; ++j) {
        // count / niter: niter 100 with count 7 gives 0.07. An observed NaN gives NaN.
        o.prob[l][i][j] = !o.tested ? kNaN : std::isnan(obs[l][i][j]) ? kNaN : counts[l][i][j] / niter;
        if (!sums) continue;
        const double sum = (*sums)[l][i][j];
        o.means[l][i][j] = sum / niter;
        // Sample deviation from the running sums: values 1, 2, 3 give sum 6, squares 14, (14 -
        // 36/3)/2 = 1, so sd 1. NaN for niter < 2.
        o.deviations[l][i][j] = niter < 2 ? kNaN : std::sqrt(((*squares)[l][i][j] - sum * sum / niter) / (niter - 1));
      }
  for (int l = 0; l < levels; ++l) {
    result.rese.emplace_back(ncsm, ncsm);
    double** out = result.rese.back().get();
    for (int i = 0; i < ncsm; ++i)
      for (int j = 0; j < ncsm; ++j) out[i][j] = obs[l][i][j];
    for (int i = 0; i < nUnits; ++i)
      for (int j = i + 1; j < nUnits; ++j) out[j][i] = o.tested ? o.prob[l][i][j] : 0;
  }
  result.compositionLaw = composition.law;
  result.compositionRestarts = restarts;

  // 14., 15. The files, from the outcome: probabilities, frequency
  // distributions, the report.
  if (rdata) rdata->Finish();
  std::optional<SafeFileWriter> pf;
  // Probabilities exist only with random sets.
  if (randomSets && !files.probabilities.empty()) {
    pf.emplace(files.probabilities);
    WriteReseProbabilities(pf->fp(), ncsm, o);
    pf->Finish();
  }
  std::optional<SafeFileWriter> rf;
  if (store) {
    rf.emplace(files.distributions);
    // The announced total is nch * pairs, as shown in the progress text.
    WriteReseDistributions(rf->fp(), niter, nch * pairs, collect, ncsm, *store, o, digits);
    // The store is released once its blocks are written.
    store.reset();
    rf->Finish();
  }
  SafeFileWriter report(files.report, SafeFileWriter::kAppend);
  std::vector<std::string> randomized;
  if (s.nullModel == NullModel::kRandomTaxon)
    for (int t = 0; t < nch; ++t)
      if (s.randomizedTraits[t] == 1 && d.traitLabels) randomized.emplace_back(d.traitLabels[h.order[t] - 1]);
  // The elapsed time is measured up to the writing of the heading.
  WriteRandomizationHeading(report.fp(), {std::difftime(std::time(nullptr), time0), s.nullModel, s.keepRichness,
                                          s.keepReleveTotal, randomized, niter, result.seed},
                            CompositionLawReport(composition.law, restarts));
  if (randomSets) WriteReseProbabilityReport(report.fp(), s, d, o, result);
  // All written files replace their old ones together; files not written are passed as null.
  CommitAll({rdata ? &*rdata : nullptr, pf ? &*pf : nullptr, rf ? &*rf : nullptr, &report});
  return result;
}
