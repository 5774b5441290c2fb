/*
 * Drives the console dialogues that read raw ecological data files into the session's global
 * arrays and then write them out with WriteFormda. BlockImport serves two entry points, one for
 * coded and one for numeric traits. It asks for the layout, counts and labels, reads the trait and
 * quantity matrices, and then reads species names and environment. For format 1 it may pool
 * records into OTUs, then checks the data and writes it. IFFormat_OLD_04Jul2011 reads matrices B
 * and W from one file and can add a phylogeny from another. IFFormat_NEW_07Jul2011 first asks
 * which sections exist, then reads each from its own file in a fixed order, because later sections
 * use counts set by earlier ones. Throughout, counts are typed and checked against the file's size
 * with RequireRoom before anything is allocated for them.
 */
#include "ui/older_importers.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "session/coded_data_checks.hpp"
#include "session/data_checks.hpp"
#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/raw_data_import.hpp"
#include "session/raw_matrix_reader.hpp"
#include "ui/menu_header.hpp"
#include "ui/raw_data_wizard.hpp"

namespace {

constexpr std::size_t kDataFileName = 41;    // the typed name of a raw data file
// Length limit handed to ScanString for the phylogeny file's name.
constexpr std::size_t kPhylogenyFileName = 99;
// Upper bound for the trait count in the block and 04Jul2011 dialogues; the sectioned importer
// asks with no bound.
constexpr int kMaxTraits = 500;
// Blocks hold no entry for an empty community, so their file does not bound
// the number of communities: this does (the counts typed for them, their
// labels).
constexpr int kMaxBlockCommunities = 1 << 20;

// Only a typed 'y' gives true; ReadCharIn accepts just 'y' or 'n'.
bool AskYes(const char* question) {
  Print(question);
  return ReadCharIn("y n") == 'y';
}

// Each label is padded and cut to exactly kLabelField characters, so the headers line up above the
// values the user types next.
void PrintImportedLabelFields(char** labels, int n) {
  for (int k = 0; k < n; ++k) std::fprintf(out, "%*.*s\t", kLabelField, kLabelField, labels[k]);
  Print("\n");
}

// The texts in which the two block importers differ.
struct BlockTexts {
  const char* format1;
  const char* format2;
  const char* format3;
  const char* traitTitle;
  const char* traitColumns;
  const char* traitRows;
  const char* typeLine;
  const char* typeList;
  const char* perCommunity;
  const char* perCommunityName;
  const char* wholeTable;
  const char* pool;
};

// Coded traits: three trait types, and the units are called populations.
constexpr BlockTexts kCodedTexts{
    "   1  A matrix (vector) per community, each population quantity record\n"
    "        preceded or not by a description by traits\n",
    "   2  A common population by traits (or transposed) matrix for all communities followed by a \n"
    "        matrix with population quantity records\n",
    "   3  A matrix of population quantity records (no trait matrix) \n",
    "Trait matrix format: \n",
    "   1  Populations as columns / traits as rows \n",
    "   2  Populations as rows / traits as columns \n",
    "Trait type (1 for dichotomous, 2 for nominal, 3 for ordered): \n",
    "1 2 3",
    "Number of populations in each community:\n",
    "number of populations",
    "Number of populations in the whole table: ",
    "Pool identical populations for the traits? y/n "};

// Numeric traits: four trait types, including interval or ratio scale, and the units are called
// OTUs.
constexpr BlockTexts kNumericTexts{
    "   1  A matrix (vector) per community, each OTU quantity record\n"
    "        preceded or not by a description by traits\n",
    "   2  A common OTUs by traits (or transposed) matrix for all communities followed by a \n"
    "        matrix with OTUs quantity records\n",
    "   3  A matrix of OTUs quantity records (no trait matrix) \n\t   (OTU = Operational taxonomical unit)\n",
    "Trait matrix format (OTUs = Operational Taxonomic Units): \n",
    "   1  OTUs as columns / traits as rows \n",
    "   2  OTUs as rows / traits as columns \n",
    "Trait type (1 for dichotomous, 2 for nominal, 3 for interval or ratio scale, 4 for ordinal): \n",
    "1 2 3 4",
    "Number of OTUs in each community:\n",
    "number of OTUs",
    "Number of OTUs in the whole table: ",
    "Pool identical OTUs for the traits? y/n "};

// ---- shared dialogue steps -------------------------------------------------------

// "Enter data file name: " until it opens; the name goes to dataName.
RawDataFile AskDataFile() {
  // The returned RawDataFile is built on the opened stream and the name, and later size and
  // end-of-file checks go through it.
  std::FILE* fp = ReadDataFileName(dataName, kDataFileName);
  return RawDataFile(fp, dataName);
}

// Trait arrays (nch + 1 entries), their labels and types.
void AskImportedTraits(const char* typeLine, const char* typeList) {
  // The arrays are allocated before the nch check, so they exist even when there are no traits;
  // with nch 0 the dialogue ends right after allocation.
  onsta = OwnedVector<int>(nch + 1);
  chtype = OwnedVector<int>(nch + 1);
  chrange = OwnedVector<float>(nch + 1);
  chLabel = MakeLabels(nch + 1, kLabelLength);
  if (nch <= 0) return;
  Print("Labels for traits: \n");
  Print("   1  given by default \n");
  Print("   2  specify new labels \n");
  if (AskOption("1 2") == 1) {
    // Default labels are the numbers 1 to nch, in order.
    for (int k = 0; k < nch; ++k) SetLabel(chLabel, k, std::to_string(k + 1));
  } else {
    std::vector<std::string> typed(static_cast<std::size_t>(nch));
    // All labels are asked again for as long as any of them equals "sp".
    for (;;) {
      std::fprintf(out, "Enter labels (max. %d letters, digits or combination):\n", kLabelLength);
      ReadLongInput(nch, kLabelLength, typed.data(), "trait labels");
      bool reserved = false;
      for (const std::string& label : typed) reserved = reserved || label == "sp";
      if (!reserved) break;
      Print("Label 'sp' is reserved!! Enter again!!");
    }
    for (int k = 0; k < nch; ++k) SetLabel(chLabel, k, typed[static_cast<std::size_t>(k)]);
  }
  Print(typeLine);
  Print("Traits:     \t");
  PrintImportedLabelFields(chLabel, nch);
  // typeList lists the answers accepted for each trait's type.
  ReadLongInput(nch, chtype.get(), "trait types", typeList);
}

// The number of communities, ncst and the community labels. A table holds a
// value of every OTU in every community: a count the file cannot hold one
// value each for is refused before anything is allocated for it. Blocks
// hold records of the communities that are not empty only: their count is
// bounded by kMaxBlockCommunities, their records by the file once the
// counts are typed.
void AskImportedCommunities(RawDataFile& data, bool blocks) {
  PrintSeparator();
  Print("Enter number of communities:    ");
  // Blocks are bounded by kMaxBlockCommunities. A table is instead bounded by the file: it must
  // hold at least one value per community, so, for example, a billion communities against a short
  // file are refused before ncst or reLabel exist.
  ncsm = blocks ? AskCount(kMaxBlockCommunities) : AskCount();
  if (!blocks && !data.MayHold(static_cast<std::size_t>(ncsm)))
    data.RefuseTooShort(static_cast<std::size_t>(ncsm), "communities");
  // ncst receives the per-community record counts that BlockImport reads later for format 1.
  ncst = OwnedVector<int>(ncsm);
  reLabel = MakeLabels(ncsm, kLabelLength);
  Print("Labels for communities: \n");
  Print("   1  given by default \n");
  Print("   2  specify labels\n");
  if (AskOption("1 2") == 1) {
    for (int c = 0; c < ncsm; ++c) SetLabel(reLabel, c, std::to_string(c + 1));
    return;
  }
  std::vector<std::string> typed(static_cast<std::size_t>(ncsm));
  std::fprintf(out, "Enter community labels (max. %d letters, digits or combination):\n", kLabelLength);
  ReadLongInput(ncsm, kLabelLength, typed.data(), "community labels");
  for (int c = 0; c < ncsm; ++c) SetLabel(reLabel, c, typed[static_cast<std::size_t>(c)]);
}

// Where the species names come from.
struct SpeciesSource {
  // Set once the species-name dialogue has run; every later step that reads names is gated on it.
  bool used = false;
  bool atEnd = false;                 // after the matrices in the data file
  std::optional<RawDataFile> file;    // a file of their own
  // Answer to the species-label question (1 from the names, 2 generated), passed on to
  // CheckSpecies.
  int labelOption = 1;
};

// The file-and-label dialogue of the species names. The data file is
// checked to its end and closed unless the names follow in it.
void AskSpeciesSource(SpeciesSource& s, std::optional<RawDataFile>& data) {
  s.used = true;
  Print("Species names are : \n");
  std::fprintf(out, "   1  at the end of file %s\n", dataName.c_str());
  Print("   2  in a separate file\n");
  if (AskOption("1 2") == 1) {
    s.atEnd = true;
    // whichSpp records where the names come from; here it is the data file itself.
    whichSpp = dataName;
  } else {
    // With names in a separate file, nothing may follow the matrices in the data file, so that
    // file is checked to its end and closed now.
    data->ExpectEnd();
    data.reset();
    std::FILE* fp = nullptr;
    // A name that cannot be read, or a file that does not open, starts the question again.
    while (!fp) {
      Print("Enter name of file containing species names: ");
      if (!ReadFileNameIn(whichSpp, kSpeciesFileNameLength)) continue;
      fp = OpenRawFile(whichSpp);
    }
    s.file.emplace(fp, whichSpp);
  }
  Print("Species labels are: \n");
  Print("   1  the first 4 characters preceding each species name\n");
  Print("   2  to be created by the program\n");
  s.labelOption = AskOption("1 2");
}

// No species names: the data file checked to its end and closed.
void NoSpecies(std::optional<RawDataFile>& data) {
  data->ExpectEnd();
  data.reset();
  // With no names, whichSpp holds the text "NULL".
  whichSpp = "NULL";
}

// `count` species names, blanks trimmed, from where they are; every file
// read is checked to its end and closed.
std::vector<std::string> ReadImportedSpeciesNames(SpeciesSource& s, std::optional<RawDataFile>& data, std::size_t count) {
  // The names are read from the data file's current position when they follow the matrices, and
  // from their own file otherwise.
  RawDataFile& file = s.atEnd ? *data : *s.file;
  std::vector<std::string> names = file.Names(count, kSpeciesNameLength, "species names");
  file.ExpectEnd(true);
  // The data file is closed here only when the names were in it; in the other case
  // AskSpeciesSource has already closed it.
  if (s.atEnd) data.reset();
  s.file.reset();
  for (std::string& name : names) trimString(name);
  return names;
}

// spp, the maps and the species checks for the OTUs' names.
void BuildSpecies(const std::vector<std::string>& names, int labelOption) {
  // names must hold at least tcst entries, one per OTU in order. CheckSpecies must run before
  // SpeciesReleveMap fills sppRelMap (OTUs by communities) and cstSppMap (OTUs by OTUs).
  spp = MakeLabels(tcst, kSpeciesNameLength);
  for (int i = 0; i < tcst; ++i) SetLabel(spp, i, names[static_cast<std::size_t>(i)]);
  sppRelMap = OwnedMatrix<char>(tcst, ncsm);
  cstSppMap = OwnedMatrix<char>(tcst, tcst);
  CheckSpecies(labelOption);
  SpeciesReleveMap();
}

void AskEnvironment() {
  // OpenEnv reads ncsm communities, so the community count must already be set when this runs.
  if (AskYes("Include environmental variables? y/n ")) OpenEnv(envName, ncsm, &nenv, env);
  else nenv = 0;
}

// The warning on communities left empty by the data check, with its wait.
void WarnEmptyCommunities() {
  // emptyReleves is left set by the data check that runs before this call.
  if (emptyReleves <= 0) return;
  std::fprintf(stderr, "\nWarning!! There are %d empty communities!!\n", emptyReleves);
  std::fprintf(stderr, "Inspect file %s\n", whichFormda.c_str());
  // Macro runs print the warning but do not wait for a key.
  if (runMacro) return;
  FlushConsole();
  int c;
  // Input is read until a control character such as the end of a line, or EOF, so the user has to
  // acknowledge the warning.
  do c = in->Get();
  while (c != EOF && !std::iscntrl(c));
  // Reads the character after that control character and pushes it back, so it stays unread.
  if (c != EOF) in->Unget(in->Get());
}

// The file must be able to hold `count` more values, or the import stops
// before anything is allocated for them.
void RequireRoom(RawDataFile& file, long long count, const char* what) {
  // A count of 0 or below needs no room and skips the check. The long long argument lets callers
  // form products such as tcst × (nch + ncsm) without int overflow before the check.
  if (count > 0 && !file.MayHold(static_cast<std::size_t>(count))) file.RefuseTooShort(static_cast<std::size_t>(count), what);
}

// ---- the block importers -----------------------------------------------------------

enum class DataFormat { kBlocks = 1, kTable = 2, kQuantities = 3 };

// The traits of the records or OTUs as read, in the kind's form: codes of
// 2 nch characters or nch numbers per row.
class TraitRows {
 public:
  // Codes take two characters per trait and numbers one float per trait; for example, nch = 3
  // gives a row width of 6 bytes or 3 floats.
  TraitRows(TraitMatrixKind kind, int nch) : kind_(kind), width_(kind == TraitMatrixKind::kCodes ? 2 * nch : nch) {}
  // Only the vector of the chosen kind grows. Existing rows are kept and new code bytes are '\0',
  // which lets ReadBlocks extend the rows one community at a time.
  void Resize(std::size_t rows) {
    if (kind_ == TraitMatrixKind::kCodes) codes_.resize(rows * static_cast<std::size_t>(width_), '\0');
    else numbers_.resize(rows * static_cast<std::size_t>(width_));
  }
  // Reads trait j of row r.
  void Read(RawDataFile& file, std::size_t r, int j) {
    if (kind_ == TraitMatrixKind::kCodes) {
      // Only the first two characters that ReadCharState stores are kept as the trait's code.
      char code[3];
      ReadCharState(file, code);
      codes_[r * static_cast<std::size_t>(width_) + 2 * static_cast<std::size_t>(j)] = code[0];
      codes_[r * static_cast<std::size_t>(width_) + 2 * static_cast<std::size_t>(j) + 1] = code[1];
    } else {
      float v = file.Values<float>(1, "values of the trait matrix")[0];
      // Key compares raw bytes, and -0 and +0 differ in their bytes; without this step equal
      // traits would fail to pool.
      if (v == 0.0f) v = 0.0f;  // -0 and 0 are one value
      numbers_[r * static_cast<std::size_t>(width_) + static_cast<std::size_t>(j)] = v;
    }
  }
  // The bytes that identify row r's traits (equal bytes: equal traits).
  std::string_view Key(std::size_t r) const {
    // The key of a coded row is its width characters; for numbers it is the raw bytes of the
    // floats, for example 8 bytes when nch = 2.
    if (kind_ == TraitMatrixKind::kCodes)
      return {codes_.data() + r * static_cast<std::size_t>(width_), static_cast<std::size_t>(width_)};
    return {reinterpret_cast<const char*>(numbers_.data() + r * static_cast<std::size_t>(width_)),
            static_cast<std::size_t>(width_) * sizeof(float)};
  }
  // Row r into row i of the session's trait matrix.
  void Store(std::size_t r, int i) const {
    const std::size_t w = static_cast<std::size_t>(width_);
    // With no traits there is nothing to copy.
    if (w == 0) return;
    // The codes fill only the start of the row; the row has room for 10 nch + 11 characters.
    if (kind_ == TraitMatrixKind::kCodes) std::memcpy(csm[i], codes_.data() + r * w, w);
    else std::copy(numbers_.data() + r * w, numbers_.data() + (r + 1) * w, csm_Float[i]);
  }

 private:
  TraitMatrixKind kind_;
  int width_;
  std::vector<char> codes_;
  std::vector<float> numbers_;
};

// The session's trait matrix for `otus` OTUs: nch + 1 numbers, or room for
// 10 nch + 11 characters of codes.
void AllocateTraitMatrix(TraitMatrixKind kind, int otus) {
  // Only the matrix of the given kind is allocated; the other one is left as it is.
  if (kind == TraitMatrixKind::kCodes) csm = OwnedMatrix<char>(otus, 10 * nch + 11);
  else csm_Float = OwnedMatrix<float>(otus, nch + 1);
}

// Holds one entry per record across all communities in reading order, so community indices never
// decrease. GatherRecords relies on this order to walk the records one community at a time.
struct Records {
  std::vector<float> quantity;
  std::vector<int> community;
};

// Data format 1: the blocks of every community, in the trait layout chosen
// (3: quantities only).
void ReadBlocks(RawDataFile& file, int coded, int traitLayout, const int* counts, TraitRows& traits, Records& records) {
  // For example, counts {2, 0, 3} give records 0–1 in community 0 and records 2–4 in community 2.
  // Community 1 reads nothing from the file, and a negative count is treated as 0.
  const float* codes = ca_code.data();
  std::size_t first = 0;
  for (int c = 0; c < ncsm; ++c) {
    const std::size_t n = counts[c] > 0 ? static_cast<std::size_t>(counts[c]) : 0;
    traits.Resize(first + n);
    records.quantity.resize(first + n);
    // New entries take the community index c.
    records.community.resize(first + n, c);
    // Layout 1 holds each trait across all of a community's records, then the quantities. The
    // other layouts hold each record's traits followed by its quantity; with layout 3 nch is 0, so
    // only the quantity is read.
    if (traitLayout == 1) {
      for (int j = 0; j < nch; ++j)
        for (std::size_t r = 0; r < n; ++r) traits.Read(file, first + r, j);
      for (std::size_t r = 0; r < n; ++r)
        TranslateCode(file, coded, codes, &records.quantity[first + r], c, static_cast<int>(r));
    } else {
      for (std::size_t r = 0; r < n; ++r) {
        for (int j = 0; j < nch; ++j) traits.Read(file, first + r, j);
        TranslateCode(file, coded, codes, &records.quantity[first + r], c, static_cast<int>(r));
      }
    }
    first += n;
  }
}

// Data format 1: the records gathered into OTUs, community by community. A
// record joins the first OTU of an earlier community with the same traits
// (and name, with names) when pooling; otherwise it is the next OTU.
void GatherRecords(TraitMatrixKind kind, const TraitRows& traits, const Records& records, bool pool,
                   const std::vector<std::string>* names, std::vector<std::string>& otuNames) {
  // The OTU by community matrix w is built row-major and grows by one row of zeros for each new
  // OTU.
  const std::size_t total = records.quantity.size();
  std::vector<std::size_t> recordOf;  // the first record of each OTU
  std::vector<float> w;               // OTUs by communities
  std::unordered_map<std::string, std::size_t> earlier;
  std::string key;
  // The key is the trait bytes, followed by a '\0' and the record's name when there are names.
  // Records with equal traits but different names therefore stay apart.
  const auto keyOf = [&](std::size_t r) {
    key.assign(traits.Key(r));
    if (names) {
      key.push_back('\0');
      key += (*names)[r];
    }
    return key;
  };
  const std::size_t communities = static_cast<std::size_t>(ncsm);
  std::size_t r = 0;
  for (int c = 0; c < ncsm; ++c) {
    const std::size_t before = recordOf.size();
    for (; r < total && records.community[r] == c; ++r) {
      // In the first community earlier is still empty, so there is nothing to look up.
      if (pool && !earlier.empty()) {
        const auto found = earlier.find(keyOf(r));
        if (found != earlier.end()) {
          // The quantity is added rather than stored, so several matching records of one community
          // sum into the same cell.
          w[found->second * communities + static_cast<std::size_t>(c)] += records.quantity[r];
          continue;
        }
      }
      recordOf.push_back(r);
      w.resize(recordOf.size() * communities, 0.0f);
      w[(recordOf.size() - 1) * communities + static_cast<std::size_t>(c)] = records.quantity[r];
    }
    // Keys enter earlier only after their community is finished, so records within one community
    // never pool with each other. emplace keeps the first OTU per key. Example: community 0 has A
    // and B, community 1 has A' (same traits as A) and C. A' adds to OTU 0 in column 1, C becomes
    // OTU 2, and tcst ends at 3.
    if (pool)
      for (std::size_t k = before; k < recordOf.size(); ++k) earlier.emplace(keyOf(recordOf[k]), k);
  }
  // tcst becomes the OTU count, and csm or csm_Float and cadat are then sized by it.
  tcst = static_cast<int>(recordOf.size());
  AllocateTraitMatrix(kind, tcst);
  cadat = OwnedMatrix<float>(tcst, ncsm);
  for (int i = 0; i < tcst; ++i) {
    const std::size_t first = recordOf[static_cast<std::size_t>(i)];
    // Each OTU takes its traits and, with names, its name from the first record that formed it.
    traits.Store(first, i);
    std::copy(w.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i) * communities),
              w.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i + 1) * communities), cadat[i]);
    if (names) otuNames.push_back((*names)[first]);
  }
}

// Data formats 2 and 3: B (format 2) in the trait layout chosen, then W in
// the W layout chosen.
void ReadTable(RawDataFile& file, TraitMatrixKind kind, int coded, int traitLayout, int wLayout) {
  TraitRows traits(kind, nch);
  traits.Resize(static_cast<std::size_t>(tcst));
  // In format 3 nch is 0, so no trait values are read.
  if (traitLayout == 1) {
    for (int j = 0; j < nch; ++j)
      for (int i = 0; i < tcst; ++i) traits.Read(file, static_cast<std::size_t>(i), j);
  } else {
    for (int i = 0; i < tcst; ++i)
      for (int j = 0; j < nch; ++j) traits.Read(file, static_cast<std::size_t>(i), j);
  }
  AllocateTraitMatrix(kind, tcst);
  for (int i = 0; i < tcst; ++i) traits.Store(static_cast<std::size_t>(i), i);
  cadat = OwnedMatrix<float>(tcst, ncsm);
  // Layout 1 reads all OTUs of one community before the next community; layout 2 reads all
  // communities of one OTU. Each TranslateCode call gets the two indices in reading order.
  if (wLayout == 1) {
    for (int c = 0; c < ncsm; ++c)
      for (int i = 0; i < tcst; ++i) TranslateCode(file, coded, ca_code.data(), &cadat[i][c], c, i);
  } else {
    for (int i = 0; i < tcst; ++i)
      for (int c = 0; c < ncsm; ++c) TranslateCode(file, coded, ca_code.data(), &cadat[i][c], i, c);
  }
}

void AskCodeValues() {
  for (;;) {
    Print("Code replacement: \n");
    Print("   Code:  R\t+\t1\t2\t3\t4\t5 \n");
    Print("   Value: ");
    // Reads one value for each entry of ca_code, in the order of the codes printed above, and
    // echoes them to the macro file.
    for (float& value : ca_code) value = static_cast<float>(ReadNumberIn("%-g\t"));
    if (EchoToMacro()) std::fputc('\n', outm);
    Print("Are these correct? y/n ");
    // The whole list is asked again only on 'n'.
    if (ReadCharIn("y n") != 'n') return;
  }
}

}  // namespace

void BlockImport(TraitMatrixKind kind) {
  const BlockTexts& t = kind == TraitMatrixKind::kCodes ? kCodedTexts : kNumericTexts;
  HandleEventInfoWhere("IFFormat");
  StartCleanImport();
  // csm is cleared first, so a trait matrix left from an earlier import is not reused.
  csm.reset();
  Menu("GETTING RAW DATA");
  std::optional<RawDataFile> data(AskDataFile());

  Print("Data format: \n");
  Print(t.format1);
  Print(t.format2);
  Print(t.format3);
  const auto format = static_cast<DataFormat>(AskOption("1 2 3"));
  int traitLayout = 0;
  if (format != DataFormat::kQuantities) {
    Print(t.traitTitle);
    Print(t.traitColumns);
    Print(t.traitRows);
    // The no-traits answer is offered only for blocks.
    if (format == DataFormat::kBlocks) Print("   3  there are no traits \n");
    traitLayout = AskOption(format == DataFormat::kBlocks ? "1 2 3" : "1 2");
  }
  int wLayout = 0;
  // Only the table formats ask for the layout of W; the blocks fix their own order.
  if (format != DataFormat::kBlocks) {
    Print("Population performances format: \n");
    Print("   1  Communities as rows \n");
    Print("   2  Communities as columns\n");
    wLayout = AskOption("1 2");
  }
  Print("Type of performance data: \n");
  Print("   1  One-character codes \n");
  Print("   2  Quantities \n");
  const int coded = AskOption("1 2");
  if (coded == 1) AskCodeValues();

  // nch stays 0 for format 3 or when blocks have no traits; AskImportedTraits then only allocates.
  nch = 0;
  if (format != DataFormat::kQuantities && traitLayout != 3) {
    PrintSeparator();
    Print("Enter number of traits (characters): ");
    nch = AskCount(kMaxTraits);
  }
  AskImportedTraits(t.typeLine, t.typeList);
  AskImportedCommunities(*data, format == DataFormat::kBlocks);

  // The matrices.
  TraitRows traits(kind, nch);
  Records records;
  if (format == DataFormat::kBlocks) {
    Print(t.perCommunity);
    Print("Communities:       \t");
    PrintImportedLabelFields(reLabel, ncsm);
    // One count per community is read, limited to the range from 0 up to the largest int.
    ReadLongInput(ncsm, ncst.get(), t.perCommunityName, "-", 0, 2147483647);
    long long total = 0;
    for (int c = 0; c < ncsm; ++c) total += ncst[c];
    // Each record needs nch trait values and one quantity. For example, counts {2, 3} with nch = 4
    // need 25 values.
    RequireRoom(*data, total * (nch + 1), "records");
    ReadBlocks(*data, coded, traitLayout, ncst.get(), traits, records);
  } else {
    Print(t.wholeTable);
    tcst = AskCount();
    // B and W together: for example, 10 OTUs, 3 traits and 5 communities need 10 × (3 + 5) = 80
    // values.
    RequireRoom(*data, static_cast<long long>(tcst) * (nch + ncsm), "values of the data matrices");
    ReadTable(*data, kind, coded, traitLayout, wLayout);
  }
  // Blocks carry one name per record, before pooling; the tables carry one name per OTU.
  const std::size_t nameCount =
      format == DataFormat::kBlocks ? records.quantity.size() : static_cast<std::size_t>(tcst);

  // Species names.
  PrintSeparator();
  SpeciesSource species;
  bool generated = false;
  bool speciesTrait = true;
  // Without traits in formats 1 and 2, names are required, so the yes/no question is skipped.
  if (nch == 0 && format != DataFormat::kQuantities) {
    AskSpeciesSource(species, data);  // names are needed
  } else if (AskYes("Include species names? y/n ")) {
    AskSpeciesSource(species, data);
  }
  // Where this question is not asked, speciesTrait keeps its default, so names alone add the
  // species trait.
  if (species.used && format != DataFormat::kQuantities && nch > 0)
    speciesTrait = AskYes("Include species as an additional trait? y/n ");
  PrintSeparator();
  // Without names, format 3 generates them as the numbers 1 to tcst and uses them as the species
  // trait; the other formats then have no species trait.
  if (!species.used) {
    NoSpecies(data);
    generated = format == DataFormat::kQuantities;
    speciesTrait = generated;
  }

  AskEnvironment();
  // The answer is asked in every format, but it pools records only in GatherRecords (format 1).
  // For coded traits it also decides which check runs.
  const bool pool = AskYes(t.pool);

  std::vector<std::string> names;
  // The names are read only now, after the environment questions. The data file stays open at its
  // position after the matrices until this point.
  if (species.used) names = ReadImportedSpeciesNames(species, data, nameCount);
  if (generated)
    for (int i = 0; i < tcst; ++i) names.push_back(std::to_string(i + 1));

  if (format == DataFormat::kBlocks) {
    std::vector<std::string> otuNames;
    // names holds one entry per record. Afterwards it is replaced by one name per OTU, so
    // BuildSpecies can index it by OTU.
    GatherRecords(kind, traits, records, pool, species.used ? &names : nullptr, otuNames);
    if (species.used) names = std::move(otuNames);
  }

  if (species.used || generated) {
    // Generated names always take label option 1.
    BuildSpecies(names, generated ? 1 : species.labelOption);
    if (speciesTrait) {
      if (kind == TraitMatrixKind::kCodes) AddSpeciesChar_OLD();
      else AddSpeciesChar();
    }
  }

  cstTrack = OwnedMatrix<int>(1, tcst);
  bool checked = true;
  // Numeric data goes to CheckData. Coded pooled data goes to CheckData_OLD. Coded unpooled data
  // is only recounted, and in that case no warning about empty communities follows.
  if (kind == TraitMatrixKind::kNumbers) {
    CheckData(1);
  } else if (pool) {
    CheckData_OLD(1);
  } else {
    // Not pooled: nothing dropped or pooled, but the coded file still holds
    // the states, ranges and per-community counts.
    RecountCodedData(1);
    checked = false;
  }
  if (checked) WarnEmptyCommunities();

  // Generated names make one species per OTU.
  if (generated) nSpp = tcst;
  if (kind == TraitMatrixKind::kNumbers) {
    // The numeric output is written with no phylogeny and no trait groups.
    hasPhylogeny = false;
    hasTraitGroups = false;
    WriteFormda(tcst, whichFormda, dataName, csm_Float, cadat);
  } else {
    WriteFormda_OLD(tcst, whichFormda, dataName, csm, cadat);
  }
  FreeGlobals2();
  csm.reset();
}

// Entry point for coded traits.
void IFFormat_OLD() { BlockImport(TraitMatrixKind::kCodes); }

// Entry point for numeric traits.
void IFFormat_OLD_08Mar2009() { BlockImport(TraitMatrixKind::kNumbers); }

namespace {

// The phylogeny of the 04Jul2011 importer: the questions, asked again from
// the first while the file does not open. False when there is none.
struct PhylogenyAnswers {
  // Holds the user's answers to the phylogeny questions: type is the typed data type and form the
  // typed matrix form.
  int type = 0;  // 1 resemblances, 2 nominal variables
  int form = 0;  // resemblances: PhylogenyForm
  std::optional<RawDataFile> file;
};

// A name that is empty or does not open restarts the dialogue at its first question, and
// hasPhylogeny is set again each time. Answering 'n' ends with false.
bool AskPhylogeny(PhylogenyAnswers& a) {
  PrintSeparator();
  for (;;) {
    hasPhylogeny = AskYes("Include phylogenetic matrix? y/n ");
    if (!hasPhylogeny) return false;
    Print("\nType of phylogenetic data:\n");
    std::fprintf(out, "   1  a phylogenetic resemblance matrix of %d OTUs by %d OTUs (e.g. given by PHYLOCOM)\n", tcst,
                 tcst);
    std::fprintf(out, "   2  a matrix of %d OTUs by phylogenetic nominal variables\n", tcst);
    // The typed type goes to the global phylogenyMatrixType as well as to the answers.
    a.type = phylogenyMatrixType = AskOption("1 2");
    if (a.type == 1) {
      Print("\nFormat of phylogenetic resemblance matrix:\n");
      std::fprintf(out,
                   "   1  a full matrix of phylogenetic distances of %d OTUs by %d OTUs (e.g. as given by PHYLOCOM)\n",
                   tcst, tcst);
      std::fprintf(out, "   2  a full matrix of phylogenetic similarities of %d OTUs by %d OTUs\n", tcst, tcst);
      std::fprintf(out, "   3  a half, lower-diagonal matrix of phylogenetic similarities of %d OTUs by %d OTUs\n",
                   tcst, tcst);
      // A form is asked only for resemblance matrices.
      a.form = AskOption("1 2 3");
    }
    Print("Enter name of file containing phylogenetic data: ");
    std::string name;
    // The name is limited to kPhylogenyFileName characters and echoed to the macro file.
    ScanString(*in, static_cast<int>(kPhylogenyFileName), name, nullptr, true, "input");
    if (EchoToMacro()) std::fprintf(outm, "%s\n", name.c_str());
    if (std::FILE* fp = name.empty() ? nullptr : OpenRawFile(name)) {
      a.file.emplace(fp, name);
      return true;
    }
    PrintSeparator();
  }
}

void ReadImportedPhylogeny(PhylogenyAnswers& a) {
  RawDataFile& file = *a.file;
  const std::size_t n = static_cast<std::size_t>(tcst);
  // partition_OTUs_Phyl is allocated with one entry per OTU before either type is read.
  partition_OTUs_Phyl = OwnedVector<int>(tcst);
  if (a.type == 1) {
    phylogenyRese = PhylogenySimilaritiesFromFile(file, tcst, static_cast<PhylogenyForm>(a.form));
    phylogenyMatrixType = 1;  // similarities whatever the form
  } else {
    Print("Inform the number of phylogenetic variables:\t");
    nClados = AskCount();
    // The room is checked before reading; for example, 20 OTUs with 4 variables need 80 values.
    RequireRoom(file, static_cast<long long>(tcst) * nClados, "values of the phylogenetic variables");
    Print("\nScale of phylogenetic variables:\n");
    Print("   1  all binary \n");
    Print("   2  all nominal \n");
    const int scale = AskOption("1 2");
    const std::vector<float> values =
        file.Values<float>(n * static_cast<std::size_t>(nClados), "values of the phylogenetic variables");
    phylogenyData = MatrixFromFile(values, tcst, nClados, false);
    phylogenyVarType = OwnedVector<int>(nClados);
    // Every variable takes the single scale typed: 1 binary or 2 nominal.
    for (int k = 0; k < nClados; ++k) phylogenyVarType[k] = scale;
  }
  // Nothing may follow the phylogeny in its file.
  file.ExpectEnd();
  a.file.reset();
}

}  // namespace

void IFFormat_OLD_04Jul2011() {
  HandleEventInfoWhere("IFFormat");
  StartCleanImport();
  Menu("GETTING RAW DATA");
  Print("\nInput data: A matrix (B) of OTUs by traits (or transposed) followed, in the same file, by a matrix (W) "
        "with quantity records of OTUS in commmunities.\n\n");
  std::optional<RawDataFile> data(AskDataFile());

  Print("Trait matrix (B) format (OTUs = Operational Taxonomic Units): \n");
  Print("   1  OTUs as columns / traits as rows \n");
  Print("   2  OTUs as rows / traits as columns \n");
  // The answer 1 or 2 is cast straight to TraitLayout.
  const auto traitLayout = static_cast<TraitLayout>(AskOption("1 2"));
  Print("Number of OTUs: ");
  // tcst must be set before the room check and the reads below.
  tcst = AskCount();
  PrintSeparator();
  Print("Enter number of traits (characters): ");
  nch = AskCount(kMaxTraits);
  AskImportedTraits(kNumericTexts.typeLine, kNumericTexts.typeList);
  AskImportedCommunities(*data, false);
  Print("Format of matrix (W) with OTUs performances: \n");
  Print("   1  Communities as rows \n");
  Print("   2  Communities as columns\n");
  const auto wLayout = static_cast<CommunityLayout>(AskOption("1 2"));

  const std::size_t otus = static_cast<std::size_t>(tcst);
  // The check covers both matrices before either is read.
  RequireRoom(*data, static_cast<long long>(tcst) * (nch + ncsm), "values of matrices B and W");
  // B and W are read in the order they appear in the file.
  const std::vector<float> b = data->Values<float>(otus * static_cast<std::size_t>(nch), "values of matrix B");
  const std::vector<float> w = data->Values<float>(otus * static_cast<std::size_t>(ncsm), "values of matrix W");
  csm_Float = TraitsFromFile(b, tcst, nch, traitLayout);
  cadat = CommunitiesFromFile(w, tcst, ncsm, wLayout);

  PrintSeparator();
  SpeciesSource species;
  if (AskYes("Include species names? y/n ")) AskSpeciesSource(species, data);
  PrintSeparator();
  // Without names, the data file is checked to its end and closed here.
  if (!species.used) NoSpecies(data);

  AskEnvironment();
  PhylogenyAnswers phylogeny;
  // The phylogeny comes from a separate file and is read after the environment.
  if (AskPhylogeny(phylogeny)) ReadImportedPhylogeny(phylogeny);

  // Names at the end of the data file are read only here, so the data file has stayed positioned
  // after W until now.
  if (species.used) BuildSpecies(ReadImportedSpeciesNames(species, data, otus), species.labelOption);
  cstTrack = OwnedMatrix<int>(1, tcst);
  CheckData(1);
  WarnEmptyCommunities();

  hasTraitGroups = false;
  WriteFormda(tcst, whichFormda, dataName, csm_Float, cadat);
  FreeGlobals2();
  partition_OTUs_Phyl.reset();
}

// ---- the sectioned importer ----------------------------------------------------------

namespace {

// "<question>" read with "0 1"; on 1 the file is asked until it opens and
// closed again at once.
int AskSection(const char* question, std::string& name) {
  // Only 0 or 1 is accepted. On 1 the file is opened only to prove it exists and is closed at
  // once; the section's reader opens it again later.
  Print(question);
  const int has = ReadIntIn("%d\n", "0 1");
  if (has == 1) std::fclose(ReadDataFileName(name, kRawFileNameLength));
  return has;
}

RawDataFile OpenSectionFile(const std::string& name) {
  std::FILE* fp = OpenRawFile(name);
  // A file that opened during AskSection but fails now raises a recovery instead of asking again.
  if (!fp) RaiseRecovery(kRecoverFailToOpen);
  return RawDataFile(fp, name);
}

// The labels "1", "2", ... or the next n labels of the file.
void StoreImportedLabels(OwnedMatrix<char>& labels, int n, RawDataFile* file, const char* what) {
  // With a file, the next n labels are read from where the matrix ended, so callers read the
  // values first. Without a file, the labels are 1 to n.
  const std::vector<std::string> read =
      file ? file->Labels(static_cast<std::size_t>(n), what) : std::vector<std::string>();
  for (int k = 0; k < n; ++k) SetLabel(labels, k, file ? read[static_cast<std::size_t>(k)] : std::to_string(k + 1));
}

void ReadSectionB(veldraInput& v) {
  Print("Enter number of traits (characters): ");
  // The trait count is unbounded here, unlike in the other dialogues.
  v.nTraits = nch = AskCount();
  Print("Trait matrix (B) format (OTUs = Operational Taxonomic Units): \n");
  Print("   1  OTUs as columns / traits as rows \n");
  Print("   2  OTUs as rows / traits as columns \n");
  const auto layout = static_cast<TraitLayout>(AskOption("1 2"));
  const int labelOption = AskLabelOption("Labels for traits: \n", "   1  given by default \n", v.nameB);
  RawDataFile file = OpenSectionFile(v.nameB);
  const long long count = static_cast<long long>(tcst) * nch;
  // The room for B is checked before chtype and chLabel are allocated.
  RequireRoom(file, count, "values of matrix B");
  chtype = OwnedVector<int>(nch + 1);
  chLabel = MakeLabels(nch + 1, kLabelLength);
  Print("Trait type (1: binary, 2: nominal, 3: interval or ratio scale, 4: ordinal): \n");
  Print("Traits:     \t");
  PrintImportedLabelFields(chLabel, nch);
  ReadLongInput(nch, chtype.get(), "trait types", "1 2 3 4");
  const std::vector<float> values = file.Values<float>(static_cast<std::size_t>(count), "values of matrix B");
  csm_Float = TraitsFromFile(values, tcst, nch, layout);
  // Labels typed as option 2 follow B in the same file.
  StoreImportedLabels(chLabel, nch, labelOption == 2 ? &file : nullptr, "trait labels");
  file.ExpectEnd();
}

void ReadSectionF(veldraInput& v) {
  PrintSeparator();
  Print("Format of phylogenetic resemblance matrix:\n");
  std::fprintf(out,
               "   1  a full matrix of phylogenetic distances of %d OTUs by %d OTUs (e.g. as given by PHYLOCOM)\n",
               tcst, tcst);
  std::fprintf(out, "   2  a full matrix of phylogenetic similarities of %d OTUs by %d OTUs\n", tcst, tcst);
  std::fprintf(out, "   3  a half, lower-diagonal matrix of phylogenetic similarities of %d OTUs by %d OTUs\n", tcst,
               tcst);
  const auto form = static_cast<PhylogenyForm>(AskOption("1 2 3"));
  // This importer offers only resemblance matrices, so the phylogeny is marked present and of type
  // 1.
  hasPhylogeny = true;
  phylogenyMatrixType = 1;  // similarities whatever the form
  RawDataFile file = OpenSectionFile(v.nameF);
  phylogenyRese = PhylogenySimilaritiesFromFile(file, tcst, form);
  file.ExpectEnd();
}

void ReadSectionW(veldraInput& v) {
  PrintSeparator();
  Print("Enter number of communities:    ");
  v.nComm = AskCount();
  Print("Format of matrix (W) with OTUs performances: \n");
  Print("   1  Communities as rows \n");
  Print("   2  Communities as columns\n");
  const auto layout = static_cast<CommunityLayout>(AskOption("1 2"));
  const int labelOption = AskLabelOption("Labels for communities: \n", "   1  given by default \n", v.nameW);
  // ncsm takes the typed count only after the layout and label questions.
  ncsm = v.nComm;
  RawDataFile file = OpenSectionFile(v.nameW);
  const long long count = static_cast<long long>(tcst) * ncsm;
  // For example, 12 OTUs in 4 communities need 48 values.
  RequireRoom(file, count, "values of matrix W");
  const std::vector<float> values = file.Values<float>(static_cast<std::size_t>(count), "values of matrix W");
  reLabel = MakeLabels(ncsm, kLabelLength);
  cadat = CommunitiesFromFile(values, tcst, ncsm, layout);
  StoreImportedLabels(reLabel, ncsm, labelOption == 2 ? &file : nullptr, "community labels");
  file.ExpectEnd();
}

void ReadSectionSpecies(veldraInput& v) {
  // Each OTU starts as its own species.
  v.nSpp = v.nOTU;
  PrintSeparator();
  Print("Species labels are: \n");
  Print("   1  the first 4 characters preceding each species name\n");
  Print("   2  to be created by the program\n");
  const int labelOption = AskOption("1 2");
  whichSpp = v.nameSpp;
  RawDataFile file = OpenSectionFile(v.nameSpp);
  const std::vector<std::string> names =
      file.Names(static_cast<std::size_t>(tcst), kSpeciesNameLength, "species names");
  file.ExpectEnd(true);
  // nSpp is set before the checks and copied back into the record after them, so the record
  // carries the value they leave.
  nSpp = v.nSpp;
  spp = MakeLabels(tcst, kSpeciesNameLength);
  for (int i = 0; i < tcst; ++i) SetLabel(spp, i, names[static_cast<std::size_t>(i)]);
  // The map uses v.nComm, so W must be read before the names for the map to match the communities.
  sppRelMap = OwnedMatrix<char>(tcst, v.nComm);
  cstSppMap = OwnedMatrix<char>(tcst, tcst);
  CheckSpecies(labelOption);
  SpeciesReleveMap();
  v.nSpp = nSpp;
}

// The kind of E and its variable types: the record's kind may become that
// of the variables typed; the session's kind keeps the typed one.
void AskSectionEnvironmentKind(veldraInput& v) {
  Print("Types of ecosystem variables: \n   1 only quantitative variables, same units \n   2 only quantitative "
        "variables, different units \n   3 only qualitative, non binary variables\n   4 only binary variables\n"
        "   5 several types \n");
  v.optEnvVarType = optEnvVarType = AskOption("1 2 3 4 5");
  // Kinds 1 to 4 set every variable to the one type VariableTypeOfKind gives.
  if (v.optEnvVarType <= 4) {
    for (int k = 0; k < v.nEnv; ++k) envVarType[k] = VariableTypeOfKind(v.optEnvVarType);
    return;
  }
  EnvironmentKinds kinds;
  // kinds is declared outside the loop, so the types typed in every round are added to it. At
  // least two kinds end the dialogue.
  for (;;) {
    Print("Enter ecosystem variable type (1:binary, 2:nominal, 3:quantitative interval or ratio scale, 4:ordinal): "
          "\n");
    Print("Variable:    \t");
    for (int k = 0; k < v.nEnv; ++k) std::fprintf(out, "%*.*s ", kLabelField, kLabelField, envLabel[k]);
    ReadLongInput(v.nEnv, envVarType.get(), "variable type", "1 2 3 4");
    kinds.Add({envVarType.get(), static_cast<std::size_t>(v.nEnv)});
    if (kinds.Count() >= 2) return;
    Print("Data not mixed as indicated!!!\n");
    Print("Wish to correct manually? y/n ");
    if (ReadCharIn("y n") == 'y') continue;
    // If the user declines to retype, the record's kind becomes the one UnmixedKind derives from
    // the kinds typed.
    v.optEnvVarType = UnmixedKind(kinds, v.optEnvVarType);
    return;
  }
}

void ReadSectionE(veldraInput& v) {
  PrintSeparator();
  Print("Number of ecosystem variables: ");
  v.nEnv = AskCount();
  const int labelOption = AskLabelOption("Labels for ecosystem variables: \n", "   1  given by default\n", v.nameE);
  bool byCommunities = false;
  // The layout question is skipped for a single variable.
  if (v.nEnv >= 2) {
    Print("Data entered by communities(N) or by variables(T)?: ");
    byCommunities = ReadCharIn("n t") == 'n';
  }
  nenv = v.nEnv;
  envName = v.nameE;
  RawDataFile file = OpenSectionFile(v.nameE);
  // Rows are counted by v.nComm, which W sets, so W must come before E.
  const long long count = static_cast<long long>(v.nComm) * nenv;
  RequireRoom(file, count, "values of matrix E");
  // One variable: a row of values or a column of them, one per community.
  const RawDataFile::RowShape column = nenv == 1 && v.nComm >= 2
                                           ? RawDataFile::RowShape{static_cast<std::size_t>(v.nComm), 1,
                                                                   "one value per community"}
                                           : RawDataFile::RowShape{};
  // For example, one variable over 5 communities may be given as a row of 5 values or as 5 rows of
  // one value.
  const std::vector<float> values = file.Values<float>(static_cast<std::size_t>(count), "values of matrix E", column);
  env = EnvironmentFromFile(values, v.nComm, nenv,
                            byCommunities ? EnvironmentLayout::kByCommunities : EnvironmentLayout::kByVariables);
  envLabel = MakeLabels(nenv, kLabelLength);
  // envVarType is allocated here because AskSectionEnvironmentKind writes into it.
  envVarType = OwnedVector<int>(nenv);
  StoreImportedLabels(envLabel, nenv, labelOption == 2 ? &file : nullptr, "variable labels");
  file.ExpectEnd();
  AskSectionEnvironmentKind(v);
}

// The record's views of the session arrays that hold its data.
void PointRecordAtSession(veldraInput& v) {
  // Must run after every section is read and before WriteFormda(&v), so the record points at the
  // arrays as finally filled.
  v.B = csm_Float;
  v.traitTypes = chtype.get();
  v.traitLabels = chLabel;
  v.F = phylogenyRese;
  v.W = cadat;
  v.commLabels = reLabel;
  v.species = spp;
  v.sppRelMap = sppRelMap;
  v.cstSppMap = cstSppMap;
  v.E = env;
  v.envLabels = envLabel;
  v.envTypes = envVarType.get();
}

}  // namespace

void IFFormat_NEW_07Jul2011(const std::string& path) {
  StartCleanImport();
  // A new record is made for each import.
  sy = std::make_unique<veldraInput>();
  veldraInput& v = *sy;
  Menu("SPECIFYING THE AVAILABLE INPUT DATA:\n");
  Print("For each data specified below indicate by 0/1 which are available\n\n");
  Print("OTUs = Operational Taxonomic Units, refer to species, populations, individuals or other taxonomic rank\n");
  // All five availability questions, with their file checks, come before any count is asked.
  v.hasB = AskSection("A matrix (B) with trait description of OTUs 0/1\t", v.nameB);
  v.hasF = AskSection("A matrix (F) with phylogenetic resemblances of the OTUs 0/1\t", v.nameF);
  v.hasW = AskSection("A matrix (W) with quantity or presence absence records of OTUS in commmunities 0/1\t", v.nameW);
  v.hasSpp = AskSection("Species names of OTUs 0/1\t", v.nameSpp);
  v.hasE = AskSection("A matrix (E) with ecosystem variables of the community sites 0/1\t", v.nameE);
  PrintSeparator();
  Print("Number of OTUs: ");
  // Every section reader sizes its matrix by tcst, so it is asked first.
  v.nOTU = tcst = AskCount();

  // The fixed order matters: the species map and E both use the community count that W sets.
  if (v.hasB) ReadSectionB(v);
  if (v.hasF) ReadSectionF(v);
  if (v.hasW) ReadSectionW(v);
  if (v.hasSpp) ReadSectionSpecies(v);
  if (v.hasE) ReadSectionE(v);

  // The output path is stored both in the record and in whichFormda.
  v.path = path;
  whichFormda = path;
  PointRecordAtSession(v);
  WriteFormda(&v);
  FreeGlobals2();  // the arrays once, and the record
}
