// The summary of the best subset of every size that a trait-subset search
// writes at the head of its result file. The summary is known only at the
// end, so a placeholder of exactly its length is written first, the report
// follows, and at the end the file is rewound and the summary written over
// the placeholder.
//
// Layout (k over the sizes kMin..kMax, ascending):
//   one line per size: the labels of the best subset of size k, each
//     "%-*s\t" (blanks when no subset of that size was evaluated), "\n";
//   an empty line;
//   one line: for every k the number of types of that subset, "%-*d\t", "\n";
//   one line: for every k the best value, "%-*.*g\t" (sDigits digits), "\n".
//   A size without a valued subset shows blank labels, "-" types and the
//   value "none" (PrintBestOrNone).
// The widths are fixed before the placeholder is written, so that every
// line of the summary has its placeholder's length whatever the labels and
// values: labels at the longest label among the traits of weight above 0
// (at least 2, longer labels cut), numbers of types at max(5, digits of
// tcst), values at max(13, sDigits + 7), the widest "%.*g" of a double. With
// labels of at most 2 characters, at most 99,999 OTUs and 6 digits the
// widths are 2, 5 and 13. The placeholder shows blanks, 0 and 0.
#pragma once

#include <cstdio>

#include "traitrank/ranking_settings.hpp"
#include "traitrank/ranking_table.hpp"

class SummaryBlock {
 public:
  // Reads the traits, their labels and weights, the number of OTUs and the
  // significant digits of the context.
  SummaryBlock(const RankingContext& ctx, int kMin, int kMax);

  void WritePlaceholder(std::FILE* fp) const;
  // The summary from the best-per-size table.
  void Write(std::FILE* fp, const RankingTable& table) const;

  int labelWidth() const { return labelWidth_; }
  int groupWidth() const { return groupWidth_; }
  int valueWidth() const { return valueWidth_; }

 private:
  void WriteLines(std::FILE* fp, const RankingTable* table) const;

  const RankingContext& ctx;
  int kMin_, kMax_;
  int labelWidth_ = 2, groupWidth_ = 5, valueWidth_ = 13;
};
