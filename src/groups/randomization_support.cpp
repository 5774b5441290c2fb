/*
 * Helpers for randomization analyses. The first writes a run heading, and ReachesObserved decides
 * whether a random value counts against the observed one on the chosen tail. The count and save
 * helpers build and write a frequency distribution. DistributionStore keeps a blocks-by-iterations
 * table of random values in a temporary file, as fixed-width text fields. Puts are buffered over a
 * window of iterations and flushed to the file. The first Read flushes and switches the store to
 * reading, after which Put is ignored.
 */
#include "groups/randomization_support.hpp"

#include <cmath>
#include <cstring>

#include "base/option_text.hpp"
#include "base/printing.hpp"
#include "base/recovery.hpp"
#include "base/report_header.hpp"
#include "base/rounding.hpp"
#include "numeric/classes.hpp"
#include "resemblance/statistics.hpp"

namespace {
// Values are written as "% #14e " and take 15 characters each, so any field's offset can be
// computed.
constexpr int kFieldWidth = 15;
// run_ is this count divided by blocks, clamped to [1, niter]. With 1000 blocks and 10000
// iterations, run_ is 4194.
constexpr long kPendingValues = 1 << 22;  // values held in memory before a write

// Sounds the terminal bell, then raises the end-of-file recovery. It is declared not to return.
[[noreturn]] void ScratchEnded() {
  std::fprintf(stderr, "\nfile %s ", "scratch");
  std::putchar(7);
  std::fflush(stdout);
  RaiseRecovery(kRecoverEndOfFile);
}
}  // namespace

void WriteRandomizationHeading(std::FILE* fp, const RandomizationHeading& h, const std::string& compositionLaw) {
  std::fprintf(fp, "\n");
  WriteReportBanner(fp, "RANDOMIZATION");
  std::fprintf(fp, "Elapsed time: %g seconds\n", h.elapsed);
  // Option codes are 1-based, while the option text table is indexed from 0.
  std::fprintf(fp, "Reference set option: %s\n", OptionText(empir_optInfo, OptionCode(h.nullModel) - 1));
  // Richness, totals and the composition law are described only for the null models that build
  // random communities. Randomized traits are listed only for the taxon model.
  if (h.nullModel == NullModel::kRandomComposition || h.nullModel == NullModel::kRandomTaxon ||
      h.nullModel == NullModel::kCompositionAndLocation) {
    std::fprintf(fp, "Richness in random community %s\n", OptionText(keepRichnessInfo, h.keepRichness));
    std::fprintf(fp, "Performance total in random community %s\n", OptionText(keepReleveTotalInfo, h.keepReleveTotal));
    if (h.nullModel == NullModel::kRandomTaxon) {
      std::fprintf(fp, "   Traits randomized: ");
      for (const auto& label : h.randomizedTraits) PrintLabelInRow(fp, label);
      std::fprintf(fp, "\n");
    }
    std::fputs(compositionLaw.c_str(), fp);
  }
  std::fprintf(fp, "Number of iterations: %d\n", h.niter);
  std::fprintf(fp, "Random generator seed: %u\n", h.seed);
}

// A NaN random value always counts as reaching the observed one. Absolute tails compare
// magnitudes: with observed 2 and random -3, kAbsolute gives 3 >= 2, which is true, while kUpper
// gives false. Under kSingleUlp, values within one unit in the last place also count as a tie.
bool ReachesObserved(double random, double observed, Tail tail, TieRule rule) {
  if (std::isnan(random)) return true;
  if (tail == Tail::kAbsolute || tail == Tail::kAbsoluteLower) {
    random = std::fabs(random);
    observed = std::fabs(observed);
  }
  if (rule == TieRule::kSingleUlp && AlmostEqual2sComplement(random, observed, 1)) return true;
  return tail == Tail::kUpper || tail == Tail::kAbsolute ? random >= observed : random <= observed;
}

int DistributionClassCount(int niter, bool singlePrecision) {
  // The class count is a tenth of the iterations, clamped to [2, 30]. 150 gives 15, 1000 gives 30,
  // and 9 gives 2. The single-precision path computes in float.
  const double x = singlePrecision ? static_cast<double>(static_cast<float>(niter) * 0.1f) : niter * 0.1;
  int k = static_cast<int>(x);
  if (k < 2) k = 2;
  if (k > 30) k = 30;
  return k;
}

// Fills freq and limits and computes mean and sd through its pointers. It writes one line of class
// frequencies and one of limits, followed by observed, probability, mean and sd. The fputc result
// is returned, so a failed newline gives EOF.
int SaveDistribution(std::FILE* fp, int n, float* values, int* freq, int nClasses, float* limits, double observed,
                     double probability, double* mean, double* sd, int digits) {
  FreqDistribution(n, values, freq, nClasses, limits);
  MeanStDev(n, values, mean, sd);
  for (int c = 0; c < nClasses; ++c) std::fprintf(fp, "%d\t", freq[c]);
  std::fprintf(fp, "\n");
  for (int c = 0; c < nClasses; ++c) std::fprintf(fp, "%-.*g\t", digits, static_cast<double>(limits[c]));
  std::fprintf(fp, "%-.*g\t", digits, observed);
  std::fprintf(fp, "%-.*g\t", digits, probability);
  std::fprintf(fp, "%-.*g\t", digits, *mean);
  std::fprintf(fp, "%-.*g\t", digits, *sd);
  return std::fputc('\n', fp);
}

// Negative sizes become 0. A failed temporary file raises the open-failure recovery. The pending
// buffers hold run_ values per block.
DistributionStore::DistributionStore(int blocks, int niter)
    : blocks_(blocks > 0 ? blocks : 0), niter_(niter > 0 ? niter : 0) {
  fp_ = std::tmpfile();
  if (!fp_) {
    std::fprintf(stderr, "\ncan't open %s \n", "temporary file");
    std::putchar(7);
    std::fflush(stdout);
    RaiseRecovery(kRecoverFailToOpen);
  }
  if (blocks_ > 0 && niter_ > 0) {
    const long run = kPendingValues / blocks_;
    run_ = static_cast<int>(run < 1 ? 1 : (run > niter_ ? niter_ : run));
  }
  pending_.assign(static_cast<std::size_t>(blocks_) * run_, 0.0);
  written_.assign(pending_.size(), 0);
  Prepare();
}

DistributionStore::~DistributionStore() {
  if (fp_) std::fclose(fp_);
}

void DistributionStore::Prepare() {
  // Every field starts at 0.
  char field[kFieldWidth + 1];
  std::snprintf(field, sizeof field, "% #14e ", 0.0);
  // Every field of the table is written as zero first. Later seeks and reads then land on existing
  // text, and values never put read back as 0.
  for (long f = 0; f < static_cast<long>(blocks_) * niter_; ++f) std::fwrite(field, 1, kFieldWidth, fp_);
  if (std::ferror(fp_)) RaiseRecovery(kRecoverFailToPrint);
}

// k is 1-based. Calls out of range or after reading has begun are ignored. Pending values cover k
// in [firstPending_, firstPending_ + run_). A k outside that window flushes and starts a new
// window at k: with run_ 4 and the window at 1, k = 5 moves it to 5..8.
void DistributionStore::Put(int b, int k, double value) {
  if (b < 0 || b >= blocks_ || k < 1 || k > niter_ || reading_) return;
  if (k >= firstPending_ + run_) {
    Flush();
    firstPending_ = k;
  } else if (k < firstPending_) {
    Flush();
    firstPending_ = k;
  }
  const std::size_t cell = static_cast<std::size_t>(b) * run_ + (k - firstPending_);
  pending_[cell] = value;
  written_[cell] = 1;
}

void DistributionStore::Flush() {
  std::vector<char> text(static_cast<std::size_t>(run_) * kFieldWidth + 1);
  for (int b = 0; b < blocks_; ++b) {
    const std::size_t row = static_cast<std::size_t>(b) * run_;
    int first = -1, last = -1;
    for (int q = 0; q < run_; ++q)
      if (written_[row + q]) {
        if (first < 0) first = q;
        last = q;
      }
    if (first < 0) continue;
    // The run from the first to the last value put; fields in between that
    // were not put keep what the file holds, so they are read first.
    const long pos = (static_cast<long>(b) * niter_ + (firstPending_ - 1 + first)) * kFieldWidth;
    const int count = last - first + 1;
    std::fseek(fp_, pos, SEEK_SET);
    const std::size_t got = std::fread(text.data(), 1, static_cast<std::size_t>(count) * kFieldWidth, fp_);
    (void)got;
    for (int q = first; q <= last; ++q)
      if (written_[row + q]) {
        char field[64];
        std::snprintf(field, sizeof field, "% #14e ", pending_[row + q]);
        std::memcpy(text.data() + static_cast<std::size_t>(q - first) * kFieldWidth, field, kFieldWidth);
        written_[row + q] = 0;
      }
    std::fseek(fp_, pos, SEEK_SET);
    std::fwrite(text.data(), 1, static_cast<std::size_t>(count) * kFieldWidth, fp_);
  }
  if (std::ferror(fp_)) RaiseRecovery(kRecoverFailToPrint);
}

// The first call flushes pending values and ends writing. Each value is parsed from its text
// field, and a missing or unreadable field raises the end-of-file recovery. The double path parses
// full precision before narrowing to float.
void DistributionStore::Read(int b, float* values, bool singlePrecision) {
  if (!reading_) {
    Flush();
    reading_ = true;
  }
  if (b < 0 || b >= blocks_) return;
  std::fseek(fp_, static_cast<long>(b) * niter_ * kFieldWidth, SEEK_SET);
  for (int k = 0; k < niter_; ++k) {
    if (singlePrecision) {
      float v;
      if (std::fscanf(fp_, "%f", &v) != 1) ScratchEnded();
      values[k] = v;
    } else {
      double v;
      if (std::fscanf(fp_, "%lg", &v) != 1) ScratchEnded();
      values[k] = static_cast<float>(v);
    }
  }
}
