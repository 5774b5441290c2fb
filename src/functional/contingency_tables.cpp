/*
 * Prints contingency tables of types against communities, with trait-code columns and optional
 * group labels, plus presence and dominance summaries, species lists per type and the
 * environmental matrix. A single TableWriter serves all three printer generations. Write emits, in
 * order, the heading, the header row, an optional community-group line, a rule line and one row
 * per type. Each line keeps a running column counter, so trait cells wrap past half of maxColumns
 * and community cells past maxColumns; the pooled generation never wraps. HeaderRow sets
 * traitEnd_, the column where community cells begin, and every later wrapped line pads up to it,
 * so HeaderRow must run before the other lines.
 */
#include "functional/contingency_tables.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "base/file_access.hpp"
#include "base/printing.hpp"
#include "base/recovery.hpp"
#include "base/safe_writer.hpp"

namespace {

// The three generations of the table printer.
enum class Generation { kCurrent, kOlder, kPooled };

// Columns charged for the row head (type and group cells) before any trait or community cell;
// every wrap resets the counter to this value.
constexpr long long kRowHeadColumns = 7;
// Each blank filler cell advances the counter by this many columns; Fill then snaps the counter to
// its target, whatever the remainder.
constexpr long long kFillerColumns = 3;

// Group numbers are 1-based: 0, a negative value or one above count gives empty text, as do null
// labels.
const char* LabelAt(char** labels, int count, int group) {
  if (!labels || group < 1 || group > count) return "";
  return CellText(labels[group - 1]);
}

const char* RowLabel(char** labels, int i) { return labels ? CellText(labels[i]) : ""; }

// A species label as the tables show it: its first 4 bytes, cut between letters.
std::string SpeciesLabel(const char* entry) { return std::string(CutAtCharacter(CellText(entry), 4)); }

// A trait column labelled exactly "sp" holds the type's species rather than a two-character code.
bool IsSpeciesLabel(const std::string& label) { return label == "sp"; }

// A species belongs to a type when its byte at index s is '1'; any other byte, or a null row,
// means it does not.
bool Flagged(const char* row, int s) { return row && row[s] == '1'; }

// Writes one level's table for one generation; it holds references to the caller's printing
// options and table, so both must outlive Write.
class TableWriter {
 public:
  TableWriter(const TypeTablePrinting& out, const TypeTable& t, Generation gen)
      : out_(out), t_(t), gen_(gen), fp_(out.fp), opt_(t.groups.option) {
    // Only the pooled generation prints every column on one line, because Past never fires when
    // wrap_ is false.
    wrap_ = gen != Generation::kPooled;
    // Trait cells are limited to half the line width; community cells may run to the full width.
    half_ = out.print.maxColumns / 2;
    full_ = out.print.maxColumns;
    const int columns = std::max(t.nTraits - t.level, 0);
    for (int i = 0; i < columns; ++i) {
      const std::string label =
          i < static_cast<int>(out.traitLabels.size()) ? out.traitLabels[static_cast<std::size_t>(i)] : "";
      labels_.push_back(label);
      // Species columns are 4 wide except in the older generation; each cell counts its width plus
      // 1 for the tab.
      widths_.push_back(gen != Generation::kOlder && IsSpeciesLabel(label) ? 4 : 2);
    }
    digits_ = ClampDigits(out.print.digits);
    // Community cell width comes from the widest value at the clamped digits, but never below 3,
    // so the "---" rule always fits.
    W_ = std::max(GetWidthMax(t.nComm, t.nTypes, t.X, digits_), 3);
  }

  void Write() {
    Heading();
    HeaderRow();
    if (opt_ == TableGroupOption::kCommunityGroups) CommunityGroupLine();
    RuleLine();
    if (t_.nTypes <= 0) {
      std::fputs("\n", fp_);
      return;
    }
    for (int type = 0; type < t_.nTypes; ++type) Row(type);
    std::fputs("\n", fp_);
  }

 private:
  // Counts columns already used; a cell is wrapped only after the counter has passed the limit, so
  // the last cell on a line may overrun it.
  bool Past(long long counter, long long limit) const { return wrap_ && counter > limit; }

  void EmptyHead() { std::fprintf(fp_, "%-3s\t%-2s\t", "", ""); }

  // Blank 3-column cells from the counter up to `to`; the counter then
  // stands at `to`.
  void Fill(long long& counter, long long to) {
    // Example: counter 7, target 15: blanks are printed at 7, 10 and 13, then the counter is set
    // to exactly 15.
    for (; counter < to; counter += kFillerColumns) std::fprintf(fp_, "%-2s\t", "  ");
    counter = to;
  }

  // A new line of community cells: the empty row head and the blanks of the
  // trait columns.
  void WrapCommunities(long long& counter) {
    std::fputs("\n", fp_);
    EmptyHead();
    counter = kRowHeadColumns;
    Fill(counter, traitEnd_);
  }

  void Heading() {
    // The level number appears for pooled tables and for hierarchical output; other tables get the
    // plain heading.
    const bool levelled = gen_ == Generation::kPooled || out_.hierarchical;
    const bool shown = gen_ == Generation::kPooled
                           ? (opt_ == TableGroupOption::kPlain || opt_ == TableGroupOption::kGroupRows)
                           : opt_ != TableGroupOption::kCommunityGroups;
    if (!shown) return;
    // Only the current generation puts a blank line before the heading.
    if (gen_ != Generation::kOlder && gen_ != Generation::kPooled) std::fputs("\n", fp_);
    if (levelled) {
      std::fprintf(fp_, "Contingency table level %d: \n", t_.level + 1);
    } else {
      std::fputs("Contingency table: \n", fp_);
    }
  }

  void HeaderRow() {
    const char* first = "OTU";
    const char* second = "Gr";
    if (opt_ == TableGroupOption::kPlain) {
      // Plain tables head the type column with a generation-specific name and leave the group
      // column header empty.
      first = gen_ == Generation::kOlder ? "CST" : "PFT";
      second = "";
    } else if (opt_ == TableGroupOption::kGroupRows) {
      first = "Gr ";
      second = "";
    } else if (gen_ == Generation::kPooled) {
      first = "PFT";
    }
    std::fprintf(fp_, "%-3s\t%-2s\t", first, second);
    long long counter = kRowHeadColumns;
    // Set once the trait labels have wrapped, so the remainder of that line is padded to half_
    // before the communities start.
    bool restart = false;
    for (std::size_t i = 0; i < widths_.size(); ++i) {
      if (Past(counter, half_)) {
        EmptyHead();
        counter = kRowHeadColumns;
        restart = true;
      }
      counter += widths_[i] + 1;
      std::fprintf(fp_, "%-*s\t", widths_[i], labels_[i].c_str());
    }
    if (restart) Fill(counter, half_);
    // Every later wrap of community cells, here and in CommunityGroupLine and Row, pads blanks up
    // to this column so the communities stay aligned under the header.
    traitEnd_ = counter;
    for (int c = 0; c < t_.nComm; ++c) {
      if (Past(counter, full_)) WrapCommunities(counter);
      counter += W_ + 1;
      std::fprintf(fp_, "%*s\t", W_, RowLabel(t_.communityLabels, c));
    }
  }

  void CommunityGroupLine() {
    std::fputs("\n", fp_);
    EmptyHead();
    long long counter = kRowHeadColumns;
    Fill(counter, traitEnd_);
    const TableGroups& g = t_.groups;
    for (int c = 0; c < t_.nComm; ++c) {
      if (Past(counter, full_)) WrapCommunities(counter);
      counter += W_ + 1;
      // Without community groups every community gets group 0, which LabelAt prints as empty text.
      const int group = g.communityGroups ? g.communityGroups[c] : 0;
      std::fprintf(fp_, "%*s\t", W_, LabelAt(g.communityGroupLabels, g.nCommunityGroupLabels, group));
    }
  }

  void RuleLine() {
    const bool plainHead = opt_ == TableGroupOption::kPlain || opt_ == TableGroupOption::kGroupRows;
    // The group column gets its dashes only when that column has a header.
    std::fprintf(fp_, "\n%-3s\t%-2s\t", "---", plainHead ? "" : "--");
    long long counter = kRowHeadColumns;
    for (int w : widths_) {
      // The rule underlines only the cells that fit before the first wrap; it never continues onto
      // a second line.
      if (Past(counter, half_)) break;
      std::fprintf(fp_, "%-*s\t", w, "--");
      counter += w + 1;
    }
    for (int c = 0; c < t_.nComm; ++c) {
      if (Past(counter, full_)) break;
      std::fprintf(fp_, "%*s\t", W_, "---");
      counter += W_ + 1;
    }
    std::fputs("\n", fp_);
  }

  void RowHead(int type) {
    const TableGroups& g = t_.groups;
    const char* typeGroup = LabelAt(g.typeGroupLabels, g.nTypeGroupLabels, g.typeGroups ? g.typeGroups[type] : 0);
    const bool labelled = t_.typeLabels != nullptr;
    const char* label = RowLabel(t_.typeLabels, type);
    auto numberOrLabel = [&] {
      if (labelled) {
        std::fprintf(fp_, "%-3s\t", label);
      } else {
        std::fprintf(fp_, "%-3d\t", type + 1);
      }
    };
    // The current generation has its own head layout. In the plain case a labelled type prints
    // only its label and no empty group cell.
    if (gen_ == Generation::kCurrent) {
      switch (opt_) {
        case TableGroupOption::kPlain:
          if (labelled) {
            std::fprintf(fp_, "%-3s\t", label);
          } else {
            std::fprintf(fp_, "%-3d\t%-2s\t", type + 1, "");
          }
          return;
        case TableGroupOption::kGroupRows:
          numberOrLabel();
          std::fprintf(fp_, "%-2s\t", "");
          return;
        default:
          numberOrLabel();
          std::fprintf(fp_, "%-2s\t", typeGroup);
          return;
      }
    }
    // The older generation prints no row head at all for type-grouped tables.
    if (gen_ == Generation::kOlder && opt_ == TableGroupOption::kTypeGroups) return;
    if (opt_ == TableGroupOption::kPlain || !labelled) {
      std::fprintf(fp_, "%-3d\t%-2s\t", type + 1, "");
    } else if (opt_ == TableGroupOption::kGroupRows) {
      std::fprintf(fp_, "%-3s\t%-2s\t", label, "");
    } else {
      std::fprintf(fp_, "%-3s\t%-2s\t", label, typeGroup);
    }
  }

  void SpeciesCell(int type) {
    const char* row = t_.speciesRows ? t_.speciesRows[type] : nullptr;
    if (!row || !out_.species) return;
    for (int s = 0; s < out_.nSpecies; ++s)
      if (Flagged(row, s)) std::fprintf(fp_, "%-4s\t", SpeciesLabel(out_.species[s]).c_str());
  }

  void TraitCell(int type, int i) {
    // A width of 4 is given only to "sp" columns, which list the type's flagged species instead of
    // a code.
    if (widths_[static_cast<std::size_t>(i)] == 4) {
      SpeciesCell(type);
    } else if (gen_ == Generation::kPooled) {
      std::fprintf(fp_, "%d\t", t_.pooled ? t_.pooled[type][i] : 0);
    } else {
      const char* code = t_.codes ? CellText(t_.codes[type]) : "";
      const std::size_t length = std::strlen(code);
      // Each trait takes two characters of the type's code. Example: code "0312" gives " 3" for
      // trait 0 and "12" for trait 1; a code too short for a trait prints blanks.
      const std::size_t k = 2 * static_cast<std::size_t>(i);
      const char first = k < length ? code[k] : ' ';
      const char second = k + 1 < length ? code[k + 1] : ' ';
      // A leading '0' in a trait's pair prints as a space.
      std::fputc(first == '0' ? ' ' : first, fp_);
      std::fprintf(fp_, "%c\t", second);
    }
  }

  void Row(int type) {
    RowHead(type);
    long long counter = kRowHeadColumns;
    bool restart = false;
    for (std::size_t i = 0; i < widths_.size(); ++i) {
      // When trait cells pass half_, a blank row head is printed and the counter restarts, as
      // HeaderRow does for the labels.
      if (Past(counter, half_)) {
        std::fprintf(fp_, "%-3s\t%-2s\t", "   ", "  ");
        counter = kRowHeadColumns;
        restart = true;
      }
      counter += widths_[i] + 1;
      TraitCell(type, static_cast<int>(i));
    }
    if (restart) Fill(counter, half_);
    for (int c = 0; c < t_.nComm; ++c) {
      if (Past(counter, full_)) WrapCommunities(counter);
      counter += W_ + 1;
      // Values are read as X[community][type], so each printed row is a column of X.
      std::fprintf(fp_, "%*.*g\t", W_, digits_, static_cast<double>(t_.X[c][type]));
    }
    std::fputs("\n", fp_);
  }

  const TypeTablePrinting& out_;
  const TypeTable& t_;
  Generation gen_;
  std::FILE* fp_;
  TableGroupOption opt_;
  bool wrap_ = true;
  long long half_ = 0;
  long long full_ = 0;
  long long traitEnd_ = kRowHeadColumns;
  std::vector<std::string> labels_;
  std::vector<int> widths_;
  int W_ = 3;
  int digits_ = 6;
};

// The first species flagged in a type's row, or none.
const char* FirstSpecies(const TypeTablePrinting& out, const char* row) {
  if (!row || !out.species) return "";
  for (int s = 0; s < out.nSpecies; ++s)
    if (Flagged(row, s)) return CellText(out.species[s]);
  return "";
}

struct SummaryRule {
  bool countNonZero;  // X != 0 (else X > 0)
  bool byAverage;     // ties in presence ordered by decreasing average
  bool speciesHeads;  // a single "sp" trait: the type's first species heads the line
};

void WriteSummary(const TypeTablePrinting& out, int nComm, int nTypes, float** X, char** speciesRows,
                  const SummaryRule& rule) {
  std::FILE* fp = out.fp;
  // A negative nTypes is treated as zero types, giving only the headings.
  const int n = std::max(nTypes, 0);
  std::vector<double> presence(static_cast<std::size_t>(n), 0.0), average(static_cast<std::size_t>(n), 0.0);
  for (int t = 0; t < n; ++t) {
    int count = 0;
    double sum = 0;
    for (int c = 0; c < nComm; ++c) {
      const double x = X[c][t];
      // The strict rule counts only positive values, so negative entries are ignored; the other
      // rule counts any nonzero value.
      if (rule.countNonZero ? x != 0 : x > 0) {
        ++count;
        sum += x;
      }
    }
    // Average over the communities counted, not over all. Example: values 0, 2, 0, 6 give count 2,
    // average 4 and presence 50.
    average[static_cast<std::size_t>(t)] = count > 0 ? sum / count : 0.0;
    // Presence is the percentage of communities counted; with no communities it is 0, which avoids
    // dividing by zero.
    presence[static_cast<std::size_t>(t)] = nComm > 0 ? 100.0 * count / nComm : 0.0;
  }
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  // The stable sort keeps types with tied presence, and tied average if byAverage is set, in their
  // original index order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const auto ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
    if (presence[ia] != presence[ib]) return presence[ia] > presence[ib];
    return rule.byAverage && average[ia] > average[ib];
  });
  std::fprintf(fp, "Presence(%%) and dominance (average peformance when PFT is present):\n");
  std::fprintf(fp, "PFT\t\tPresence(%%)\t\tAvg.perf.\n");
  std::fputs("---\t\t-----------\t\t---------\n", fp);
  // Species heads apply only when the table's sole trait is "sp"; otherwise the type number is
  // printed.
  const bool speciesHeads =
      rule.speciesHeads && out.traitLabels.size() == 1 && IsSpeciesLabel(out.traitLabels[0]);
  const int digits = ClampDigits(out.print.digits);
  for (int t : order) {
    const auto i = static_cast<std::size_t>(t);
    if (speciesHeads) {
      // A type with no flagged species, or no species rows, prints an empty label.
      std::fprintf(fp, "%-4s\t", SpeciesLabel(FirstSpecies(out, speciesRows ? speciesRows[t] : nullptr)).c_str());
      std::fprintf(fp, "%11.*g\t\t%9.*g\n", digits, presence[i], digits, average[i]);
    } else if (rule.byAverage) {
      std::fprintf(fp, "%3g\t%11.*g\t\t%9.*g\n", static_cast<double>(t + 1), digits, presence[i], digits,
                   average[i]);
    } else {
      std::fprintf(fp, "%3g\t\t%11.*g\t\t%9.*g\n", static_cast<double>(t + 1), digits, presence[i], digits,
                   average[i]);
    }
  }
  std::fputs("\n", fp);
}

void WriteSpecies(const TypeTablePrinting& out, int nTypes, char** map, char** names, char** typeLabels,
                  bool fullNames) {
  std::FILE* fp = out.fp;
  std::fprintf(fp, "%-4s\t%-s\n", "PFT#", "Species");
  std::fprintf(fp, "%-4s\t%-s\n", "----", std::string(43, '-').c_str());
  for (int t = 0; t < nTypes; ++t) {
    if (typeLabels) {
      std::fprintf(fp, "%-4s\t", CellText(typeLabels[t]));
    } else {
      std::fprintf(fp, "%-4d\t", t + 1);
    }
    long long width = 4;
    const char* row = map ? map[t] : nullptr;
    // Without species names, each type line holds only its label.
    for (int s = 0; names && s < out.nSpecies; ++s) {
      if (!Flagged(row, s)) continue;
      // Full names are printed tab-separated and never wrapped.
      if (fullNames) {
        std::fprintf(fp, "%s\t", CellText(names[s]));
        continue;
      }
      // Short labels wrap by width: 4 for the type cell plus 5 per label. With maxColumns 20,
      // three labels fit (9, 14, 19) and the fourth starts a new line after a 4-space blank.
      if (width + 5 > out.print.maxColumns) {
        std::fprintf(fp, "\n%-4s\t", "    ");
        width = 4;
      }
      width += 5;
      std::fprintf(fp, "%-4s\t", SpeciesLabel(names[s]).c_str());
    }
    std::fputs("\n", fp);
  }
}

}  // namespace

NumberLabels::NumberLabels(const std::vector<int>& numbers) {
  for (int k : numbers) text_.push_back(std::to_string(k));
  // The pointers are taken only after every string has been stored, because adding strings could
  // move their text.
  for (std::string& label : text_) rows_.push_back(label.data());
}

// Labels "1" to "n"; any n of 0 or less gives no labels.
NumberLabels NumberLabels::UpTo(int n) {
  std::vector<int> numbers(static_cast<std::size_t>(std::max(n, 0)));
  std::iota(numbers.begin(), numbers.end(), 1);
  return NumberLabels(numbers);
}

void PrintTables_iNEW(const TypeTablePrinting& out, const TypeTable& table) {
  TableWriter(out, table, Generation::kCurrent).Write();
}

void PrintTables_i(const TypeTablePrinting& out, const TypeTable& table) {
  TableWriter(out, table, Generation::kOlder).Write();
}

void PrintTablesCsmInt(const TypeTablePrinting& out, const TypeTable& table) {
  TableWriter(out, table, Generation::kPooled).Write();
}

void PrintTables(const TypeTablePrinting& out, int nLevels, int nComm, const int* rcst, char*** codes,
                 float*** tables, char** communityLabels, char*** speciesRowsByLevel) {
  // Without hierarchy only the first level is printed, or none when nLevels is 0 or negative.
  const int levels = out.hierarchical ? nLevels : std::min(nLevels, 1);
  for (int L = 0; L < levels; ++L) {
    TypeTable t;
    t.level = L;
    // Every trait label yields a column here, since level is the loop index and the writer prints
    // nTraits minus level columns.
    t.nTraits = static_cast<int>(out.traitLabels.size());
    t.nComm = nComm;
    t.nTypes = rcst[L];
    t.codes = codes[L];
    t.X = tables[L];
    t.communityLabels = communityLabels;
    t.speciesRows = speciesRowsByLevel ? speciesRowsByLevel[L] : nullptr;
    PrintTables_iNEW(out, t);
  }
}

void PrintSummaryNEW(const TypeTablePrinting& out, int nComm, int nTypes, float** X, char** speciesRows) {
  WriteSummary(out, nComm, nTypes, X, speciesRows, SummaryRule{true, true, true});
}

void PrintSummary(const TypeTablePrinting& out, int nComm, int nTypes, float** X) {
  WriteSummary(out, nComm, nTypes, X, nullptr, SummaryRule{false, false, false});
}

void PrintSpp(const TypeTablePrinting& out, int nTypes, char** map, char** names, char** typeLabels) {
  WriteSpecies(out, nTypes, map, names, typeLabels, false);
}

void PrintSppNEW(const TypeTablePrinting& out, int nTypes, char** map, char** names, char** typeLabels,
                 int fullNames) {
  WriteSpecies(out, nTypes, map, names, typeLabels, fullNames != 0);
}

void PrintEnvMatrix(const ReportFile& report, int nVars, int nComm, float** E, char** varLabels,
                    char** communityLabels) {
  // The report is written to folder plus name, appended or replaced as the report says; Commit is
  // called only after the whole matrix has been written.
  SafeFileWriter file(report.folder + report.name, report.append ? SafeFileWriter::kAppend : SafeFileWriter::kReplace);
  std::FILE* fp = file.fp();
  std::fputs("\n\nENVIRONMENTAL VARIABLES \n", fp);
  std::fputs("Relevs:", fp);
  for (int c = 0; c < nComm; ++c) std::fprintf(fp, "\t%s", RowLabel(communityLabels, c));
  for (int k = 0; k < nVars; ++k) {
    std::fprintf(fp, "\n%s", RowLabel(varLabels, k));
    // E is indexed [community][variable], so the file shows one line per variable with one column
    // per community.
    for (int c = 0; c < nComm; ++c) std::fprintf(fp, "\t%g", static_cast<double>(E[c][k]));
  }
  std::fputs("\n\n", fp);
  file.Commit();
}
