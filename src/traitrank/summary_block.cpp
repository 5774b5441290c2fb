/*
 * Works out the summary's column widths once, from the trait labels and weights, the number of
 * OTUs and the print digits. It then writes the summary through one routine, with no table for the
 * placeholder and with the best-per-size table for the final text, so both come out the same
 * length.
 */
#include "traitrank/summary_block.hpp"

#include <algorithm>
#include <cstring>

#include "traitrank/search.hpp"

SummaryBlock::SummaryBlock(const RankingContext& ctx, int kMin, int kMax) : ctx(ctx), kMin_(kMin), kMax_(kMax) {
  // Only traits of weight above 0 that have a label count. The width starts at 2, so shorter
  // labels are padded to 2.
  for (int j = 0; j < ctx.data.nTraits; ++j)
    if (ctx.data.traitWeights[j] > 0 && ctx.data.traitLabels && ctx.data.traitLabels[j])
      labelWidth_ = std::max(labelWidth_, static_cast<int>(std::strlen(ctx.data.traitLabels[j])));
  int digits = 1;
  // This counts the decimal digits of nOTU, for example 12345 giving 5. A negative count is
  // treated as 0 here, and the next line adds one column for its sign.
  for (long long v = std::max(ctx.data.nOTU, 0); v >= 10; v /= 10) ++digits;
  if (ctx.data.nOTU < 0) ++digits;
  groupWidth_ = std::max(5, digits);
  // With 6 print digits this gives max(13, 13) = 13. With 8 digits it gives 15.
  valueWidth_ = std::max(13, ctx.settings.print.digits + 7);
}

void SummaryBlock::WritePlaceholder(std::FILE* fp) const { WriteLines(fp, nullptr); }

void SummaryBlock::Write(std::FILE* fp, const RankingTable& table) const { WriteLines(fp, &table); }

void SummaryBlock::WriteLines(std::FILE* fp, const RankingTable* table) const {
  for (int k = kMin_; k <= kMax_; ++k) {
    const bool found = table && table->FoundOfSize(k);
    const RankingTable::Entry e = found ? table->BestOfSize(k) : RankingTable::Entry{0, 0, 0, nullptr};
    for (int i = 0; i < k; ++i) {
      // Subsets hold 1-based trait numbers, hence the -1. Positions past the subset's size, and
      // every position when nothing was found or in the placeholder, print an empty label padded
      // to the width. The "%-*.*s" format both pads and cuts each label to labelWidth_.
      const char* label = found && i < e.size ? ctx.data.traitLabels[e.subset[i] - 1] : "";
      std::fprintf(fp, "%-*.*s\t", labelWidth_, labelWidth_, label);
    }
    std::fprintf(fp, "\n");
  }
  std::fprintf(fp, "\n");
  // A size without a valued subset: "-" types and the value "none".
  for (int k = kMin_; k <= kMax_; ++k) {
    // The placeholder (no table) falls through to the else branch and prints 0 at the group width.
    if (table && !table->FoundOfSize(k)) std::fprintf(fp, "%-*s\t", groupWidth_, "-");
    else std::fprintf(fp, "%-*d\t", groupWidth_, table ? table->BestOfSize(k).groups : 0);
  }
  std::fprintf(fp, "\n");
  for (int k = kMin_; k <= kMax_; ++k) {
    // This is true for the placeholder, so it prints the value 0 rather than "none", as the header
    // describes.
    const bool found = !table || table->FoundOfSize(k);
    PrintBestOrNone(fp, valueWidth_, ctx.settings.print.digits, table ? table->BestOfSize(k).value : 0.0, found);
    std::fprintf(fp, "\t");
  }
  std::fprintf(fp, "\n");
}
