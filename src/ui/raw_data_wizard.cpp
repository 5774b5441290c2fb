#include "ui/raw_data_wizard.hpp"

#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/progress.hpp"
#include "session/data_checks.hpp"
#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/raw_data_import.hpp"
#include "session/raw_matrix_reader.hpp"
#include "session/stored_precision.hpp"
#include "ui/menu_header.hpp"
#include "ui/recovery_point.hpp"

int AskCount(int highest) { return ReadIntIn("%d\n", "-", 1, highest); }

int AskLabelOption(const char* title, const char* byDefault, const std::string& fileName) {
  Print(title);
  Print(byDefault);
  std::fprintf(out, "   2  read labels at the end of file %s\n", fileName.c_str());
  return AskOption("1 2");
}

namespace {

bool AskYesNumber(const char* prompt) {
  Print(prompt);
  return ReadIntIn("%d\n", "0 1") == 1;
}

void PrintLabelFields(const OwnedMatrix<char>& labels, int n, const char* separator) {
  for (int k = 0; k < n; ++k) std::fprintf(out, "%*.*s%s", kLabelField, kLabelField, labels[k], separator);
}

// One raw file of the wizard: its name and, until it has been read, its reader.
struct RawFile {
  std::string name;
  std::size_t maxLength = kMaxPathLength;  // the longest name that the field keeping it takes
  std::optional<RawDataFile> reader;
};

// Reads the file opened as fp; a header line of column names is named so.
void OpenReader(RawFile& f, std::FILE* fp) {
  f.reader.emplace(fp, f.name);
  f.reader->NameHeaderLines();
}

RawFile AskFile(std::size_t maxLength = kMaxPathLength) {
  RawFile f;
  f.maxLength = maxLength;
  OpenReader(f, ReadDataFileName(f.name, maxLength));
  return f;
}

// The first words of the caption line that the simulator writes after each
// of its matrices B_Simulated.txt, W_Simulated.txt and E_Simulated.txt: that
// line and the simulator's report after it are left unread, so that the
// simulator's files import as they are.
constexpr std::string_view kSimulatedTraitsCaption = "Trait data (standardized to Z scores, ";
constexpr std::string_view kSimulatedCommunitiesCaption = "Community data matrix at final step ";
constexpr std::string_view kSimulatedEnvironmentCaption = "Ecosystem data matrix at final step ";

// Runs `read`, which reads the file (and checks what it read) without asking
// anything, until it ends well: when the file is refused (its message
// written), `refused` says so and asks what is to be asked again before the
// name, the name is asked again and `read` runs on the new file, every other
// answer standing. End of input at a prompt ends the program as before; any
// other failure passes through.
template <class Read, class Refused>
void ReadUntilAccepted(RawFile& f, Read read, Refused refused) {
  for (;;) {
    const std::optional<int> code = RecoveryCodeOf(read);
    if (!code) return;
    if (*code != kRecoverEndOfFile) throw RecoveryError(*code);
    f.reader.reset();
    refused();
    OpenReader(f, ReadDataFileName(f.name, f.maxLength));
  }
}

void SayRefused(const RawFile& f) {
  std::fprintf(out, "\nFile %s refused. Correct it, or name another file.\n", f.name.c_str());
}

template <class Read>
void ReadUntilAccepted(RawFile& f, Read read) {
  ReadUntilAccepted(f, read, [&f] { SayRefused(f); });
}

// The labels "1", "2", ... or the words read from the file.
void StoreLabels(const OwnedMatrix<char>& labels, int n, const std::vector<std::string>& read) {
  for (int k = 0; k < n; ++k) SetLabel(labels, k, read.empty() ? std::to_string(k + 1) : read[k]);
}

// ---- B ----------------------------------------------------------------------

// Where the values of B stood in its file, for the checks that need the
// trait types, which are asked after the file is read.
struct TraitFile {
  int labelOption = 1;
  TraitLayout layout = TraitLayout::kOTUsAsRows;
  ValueLines lines;
};

TraitFile AskTraitLayout(const RawFile& b) {
  TraitFile read;
  read.labelOption = AskLabelOption("Labels for traits: \n", "   1  given by default \n", b.name);
  Print("Trait matrix (B) format (OTUs = Operational Taxonomic Units): \n");
  Print("   1  OTUs as columns / traits as rows \n");
  Print("   2  OTUs as rows / traits as columns \n");
  read.layout = static_cast<TraitLayout>(AskOption("1 2"));
  return read;
}

// Reads B as answered; asks nothing.
void ReadTraits(RawFile& b, TraitFile& read) {
  const std::size_t otus = static_cast<std::size_t>(tcst), traits = static_cast<std::size_t>(nch);
  const RawDataFile::RowShape shape = read.layout == TraitLayout::kTraitsAsRows
                                          ? RawDataFile::RowShape{traits, otus, "traits as rows: one value per OTU"}
                                          : RawDataFile::RowShape{otus, traits, "OTUs as rows: one value per trait"};
  const std::vector<float> values = b.reader->Values<float>(otus * traits, "values of matrix B", shape);
  read.lines = b.reader->LastValueLines();
  const std::vector<std::string> labels =
      read.labelOption == 2 ? b.reader->Labels(traits, "trait labels") : std::vector<std::string>();
  b.reader->ExpectEndOrTrailer(kSimulatedTraitsCaption);
  b.reader.reset();

  onsta = OwnedVector<int>(nch);
  chrange = OwnedVector<float>(nch);
  chLabel = MakeLabels(nch, kLabelLength);
  csm_Float = TraitsFromFile(values, tcst, nch, read.layout);
  StoreLabels(chLabel, nch, labels);
}

void AskTraitTypes() {
  Print("Trait type (1 for dichotomous, 2 for nominal, 3 for interval or ratio scale, 4 for ordinal): \n");
  Print("Traits:     \t");
  PrintLabelFields(chLabel, nch, "\t");
  Print("\n");
  ReadLongInput(nch, chtype.get(), "trait types", "1 2 3 4");
}

// The trait types and groups; B read again keeps them.
void AskTraitTypesAndGroups(RawFile& b, TraitFile& read) {
  chtype = OwnedVector<int>(nch);
  traitGroups = OwnedVector<int>(nch);
  AskTraitTypes();
  // A value that its type refuses refuses B and the types: the types are
  // asked again first (a trait typed wrongly is mended there, and the same
  // file named again), then B's name, and both are checked again. A B read
  // again that cannot be read as B asks its name only.
  bool typesRefused = false;
  ReadUntilAccepted(
      b,
      [&] {
        typesRefused = false;
        if (b.reader) ReadTraits(b, read);
        typesRefused = true;
        CheckTraitValues(b.name, read.lines, read.layout, csm_Float, tcst, nch, chtype.get(), chLabel);
      },
      [&] {
        if (!typesRefused) return SayRefused(b);
        std::fprintf(out,
                     "\nFile %s refused. Correct the trait types, then name the file again (corrected, or another).\n",
                     b.name.c_str());
        AskTraitTypes();
      });

  hasTraitGroups = AskYesNumber("Wish to specify groups of traits? 0/1 ");
  if (hasTraitGroups) {
    Print("Traits:     \t");
    PrintLabelFields(chLabel, nch, "\t");
    Print("\n");
    ReadLongInput(nch, traitGroups.get(), "trait groups", nullptr);
  }
}

// ---- F ----------------------------------------------------------------------

void ReadPhylogeny(RawFile& f) {
  hasPhylogeny = true;
  PrintSeparator();
  Print("Format of phylogenetic resemblance matrix:\n");
  std::fprintf(out,
               "   1  a full matrix of phylogenetic distances of %d OTUs by %d OTUs (e.g. as given by PHYLOCOM)\n",
               tcst, tcst);
  std::fprintf(out, "   2  a full matrix of phylogenetic similarities of %d OTUs by %d OTUs in the 0-1 range\n",
               tcst, tcst);
  std::fprintf(out,
               "   3  a half, lower-diagonal matrix of phylogenetic similarities of %d OTUs by %d OTUs in the 0-1 "
               "range\n",
               tcst, tcst);
  const auto form = static_cast<PhylogenyForm>(AskOption("1 2 3"));

  const std::size_t n = static_cast<std::size_t>(tcst);
  const bool half = form == PhylogenyForm::kLowerSimilarities;
  const std::size_t count = half ? n * (n + 1) / 2 : n * n;
  std::vector<double> values;
  std::size_t filled = 0;
  ReadUntilAccepted(f, [&] {
    const RawDataFile::RowShape shape =
        half ? RawDataFile::RowShape{} : RawDataFile::RowShape{n, n, "one row per OTU: one value per OTU"};
    values = f.reader->Values<double>(count, "values of matrix F", shape);
    if (form == PhylogenyForm::kFullDistances) CheckDistances(f.name, f.reader->LastValueLines(), n, values);
    filled = CheckPhylogenyPairs(f.name, f.reader->LastValueLines(), n, form, values);
    f.reader->ExpectEnd();
    f.reader.reset();
  });

  PhylogenyMatrix F = PhylogenyFromFile(values, tcst, form);
  phylogenyRese = std::move(F.F);
  phylogenyMatrixType = F.matrixType;
  if (filled > 0)
    std::fprintf(out, "\n%zu missing values (-999) of F took the value of their pair across the diagonal.\n", filled);
  if (F.normalised)
    Print("\nPhylogenetic distances were normalized to values in the range [0,1] by Dnorm = D/Dmax\n");
}

// ---- W ----------------------------------------------------------------------

// The vector layout's numbers of OTUs per community, asked again while their
// positive counts add up to more than the OTUs. Returns that sum.
std::size_t AskOTUsPerCommunity() {
  for (;;) {
    Print("Number of OTUs in each community:\n");
    Print("Communities:       \t");
    for (int c = 0; c < ncsm; ++c) std::fprintf(out, "%d\t", c + 1);
    Print("\n");
    ReadLongInput(ncsm, ncst.get(), "number of OTUs", nullptr);
    const long long sum = VectorLayoutValueCount({ncst.get(), static_cast<std::size_t>(ncsm)});
    if (sum <= tcst) return static_cast<std::size_t>(sum);
    std::fprintf(out, "\nThe numbers of OTUs add up to %lld, more than the %d OTUs. Enter them again.\n", sum, tcst);
  }
}

void ReadCommunities(RawFile& w) {
  PrintSeparator();
  Print("Enter number of communities:    ");
  ncsm = AskCount();
  const int labelOption = AskLabelOption("Labels for communities: \n", "   1  given by default \n", w.name);
  Print("Format of matrix (W) with OTUs performances: \n");
  Print("   1  Communities as rows \n");
  Print("   2  Communities as columns\n");
  Print("   3  Community data is a vector of OTUs performances in each community\n");
  const auto layout = static_cast<CommunityLayout>(AskOption("1 2 3"));

  const std::size_t otus = static_cast<std::size_t>(tcst), communities = static_cast<std::size_t>(ncsm);
  std::size_t count = otus * communities;
  if (layout == CommunityLayout::kVector) {
    // The counts are typed one per community: a community count that the
    // file cannot hold (a value or label each) is refused before they are.
    ReadUntilAccepted(w, [&] {
      if (!w.reader->MayHold(communities)) w.reader->RefuseTooShort(communities, "communities");
    });
    ncst = OwnedVector<int>(ncsm);
    count = AskOTUsPerCommunity();
  }
  RawDataFile::RowShape shape;
  if (layout == CommunityLayout::kCommunitiesAsRows)
    shape = {communities, otus, "communities as rows: one value per OTU"};
  if (layout == CommunityLayout::kCommunitiesAsColumns)
    shape = {otus, communities, "communities as columns: one value per community"};
  std::vector<float> values;
  std::vector<std::string> labels;
  ReadUntilAccepted(w, [&] {
    values = w.reader->Values<float>(count, "values of matrix W", shape);
    CheckQuantities(w.name, w.reader->LastValueLines(), values);
    labels = labelOption == 2 ? w.reader->Labels(communities, "community labels") : std::vector<std::string>();
    w.reader->ExpectEndOrTrailer(kSimulatedCommunitiesCaption);
    w.reader.reset();
  });

  if (layout != CommunityLayout::kVector) ncst = OwnedVector<int>(ncsm);
  reLabel = MakeLabels(ncsm, kLabelLength);
  cadat = CommunitiesFromFile(values, tcst, ncsm, layout, {ncst.get(), communities});
  StoreLabels(reLabel, ncsm, labels);

  for (int c : CommunitiesWithoutRecords(cadat, tcst, ncsm))
    std::fprintf(out,
                 "\nPlease check matrix W. Sampling unit %s has all values zero or missing (-999), which will "
                 "generate unreliable results.",
                 reLabel[c]);
}

// ---- species ------------------------------------------------------------------

void ReadSpeciesNames(RawFile& s) {
  nSpp = tcst;
  PrintSeparator();
  Print("Species labels are: \n");
  Print("   1  the first 4 characters preceding each species name\n");
  Print("   2  to be created by the program\n");
  const int labelOption = AskOption("1 2");
  std::vector<std::string> names;
  ReadUntilAccepted(s, [&] {
    names = s.reader->Names(static_cast<std::size_t>(tcst), kSpeciesNameLength, "species names");
    s.reader->ExpectEnd(true);
    s.reader.reset();
  });
  whichSpp = s.name;

  spp = MakeLabels(tcst, kSpeciesNameLength);
  for (int k = 0; k < tcst; ++k) SetLabel(spp, k, names[k]);
  sppRelMap = OwnedMatrix<char>(tcst, ncsm);
  cstSppMap = OwnedMatrix<char>(tcst, tcst);
  CheckSpecies(labelOption);
  SpeciesReleveMap();
}

// ---- E ----------------------------------------------------------------------

// The kind of matrix E and the types of its `variables` variables
// (envVarType and envLabel allocated), with the kind flags.
void AskEnvironmentKind(int variables) {
  Print("Types of variables: \n   1 only quantitative variables, same units \n   2 only quantitative variables, "
        "different units \n   3 only qualitative, non binary variables\n   4 only binary variables\n   5 several "
        "types \n");
  optEnvVarType = AskOption("1 2 3 4 5");
  EnvironmentKinds kinds;
  const auto setFlags = [&kinds] {
    temEnvBin = kinds.binary;
    temEnvQual = kinds.qualitative;
    temEnvQuant = kinds.quantitative;
  };
  if (optEnvVarType <= 4) {
    const int type = VariableTypeOfKind(optEnvVarType);
    for (int k = 0; k < variables; ++k) envVarType[k] = type;
    kinds.Add({&type, 1});
    setFlags();
    return;
  }
  for (;;) {
    Print("Enter variable type (1:binary, 2:nominal, 3:quantitative interval or ratio scale, 4:ordinal): \n");
    Print("Variable:    \t");
    PrintLabelFields(envLabel, variables, " ");
    ReadLongInput(variables, envVarType.get(), "variable type", "1 2 3 4");
    // The kinds gather over every entry made since the kind of E was asked.
    kinds.Add({envVarType.get(), static_cast<std::size_t>(variables)});
    setFlags();
    if (kinds.Count() >= 2) return;
    Print("Data not mixed as indicated!!!\n");
    Print("Wish to correct manually? y/n ");
    if (ReadCharIn("y n") == 'y') continue;
    optEnvVarType = UnmixedKind(kinds, optEnvVarType);
    return;
  }
}

// Whether E is entered by communities: asked when there are two or more
// variables (by variables otherwise).
bool AskByCommunities(int variables) {
  if (variables < 2) return false;
  Print("Data entered by communities(N) or by variables(T)?: ");
  return ReadCharIn("n t") == 'n';
}

// The values of E (communities by `variables`) as they stand in the file; asks nothing.
void ReadEnvironmentMatrix(RawDataFile& f, int communities, int variables, bool byCommunities,
                           OwnedMatrix<float>& E) {
  const std::size_t rows = static_cast<std::size_t>(communities), cols = static_cast<std::size_t>(variables);
  // One variable: a row of values or a column of them, one per community.
  const RawDataFile::RowShape shape = variables == 1 ? RawDataFile::RowShape{rows, 1, "one value per community"}
                                      : byCommunities
                                          ? RawDataFile::RowShape{rows, cols, "by communities: one value per variable"}
                                          : RawDataFile::RowShape{cols, rows, "by variables: one value per community"};
  const std::vector<float> values = f.Values<float>(rows * cols, "values of matrix E", shape);
  E = EnvironmentFromFile(values, communities, variables,
                          byCommunities ? EnvironmentLayout::kByCommunities : EnvironmentLayout::kByVariables);
}

void ReadEnvironment(RawFile& e) {
  PrintSeparator();
  Print("Number of environmental variables: ");
  nenv = AskCount();
  const std::size_t count = static_cast<std::size_t>(ncsm) * static_cast<std::size_t>(nenv);
  ReadUntilAccepted(e, [&] {
    if (!e.reader->MayHold(count)) e.reader->RefuseTooShort(count, "values of matrix E");
  });
  envLabel = MakeLabels(nenv, kLabelLength);
  envVarType = OwnedVector<int>(nenv);
  const int labelOption = AskLabelOption("Labels for environmental variables: \n", "   1  given by default\n", e.name);
  AskEnvironmentKind(nenv);
  const bool byCommunities = AskByCommunities(nenv);
  std::vector<std::string> labels;
  ReadUntilAccepted(e, [&] {
    ReadEnvironmentMatrix(*e.reader, ncsm, nenv, byCommunities, env);
    labels = labelOption == 2 ? e.reader->Labels(static_cast<std::size_t>(nenv), "variable labels")
                              : std::vector<std::string>();
    e.reader->ExpectEndOrTrailer(kSimulatedEnvironmentCaption);
    e.reader.reset();
  });
  envName = e.name;
  StoreLabels(envLabel, nenv, labels);

  for (int c : CommunitiesAllMissing(env, ncsm, nenv))
    std::fprintf(out,
                 "\nPlease check matrix E. Sampling unit %s has all values missing (-999), which will generate "
                 "unreliable results.",
                 reLabel[c]);
}

// ---- stored digits ------------------------------------------------------------

// A line for each trait of B, community of W and variable of E that the
// session's kStoredDigits significant digits coarsen, with what they do to
// it and the advice to centre or rescale it before import.
void SayCoarsenedVariables() {
  struct Matrix {
    const OwnedMatrix<float>& values;
    const OwnedMatrix<char>& labels;
    const char* noun;
    const char* name;
  };
  const Matrix matrices[] = {
      {csm_Float, chLabel, "trait", "B"}, {cadat, reLabel, "community", "W"}, {env, envLabel, "variable", "E"}};
  for (const Matrix& m : matrices) {
    for (const CoarsenedColumn& c : CoarsenedColumns(m.values)) {
      const StoredCoarsening& how = c.coarsening;
      std::fprintf(out, "\nNote: the session keeps %d significant digits; %s %s of %s (range %g) loses precision: ",
                   kStoredDigits, m.noun, m.labels[c.column], m.name, how.range);
      if (how.merges) Print("values that were distinct become equal.");
      else std::fprintf(out, "values move by up to %g.", how.largestMove);
      if (how.offset == 0) Print(" Centre or rescale it before import.");
      else
        std::fprintf(out, " Centre or rescale it (for example %s %.15g) before import.",
                     how.offset > 0 ? "subtract" : "add", std::fabs(how.offset));
    }
  }
}

}  // namespace

std::FILE* ReadDataFileName(std::string& name, std::size_t maxLength) {
  for (;;) {
    Print("Enter data file name: ");
    if (!ReadFileNameIn(name, maxLength)) continue;
    if (std::FILE* fp = OpenRawFile(name)) return fp;
  }
}

void IFFormat() {
  HandleEventInfoWhere("IFFormat");
  StartCleanImport();

  Menu("SPECIFYING THE AVAILABLE INPUT DATA:\n");
  Print("For each data specified below indicate by 0/1 which are available\n\n");
  Print("OTUs = Operational Taxonomic Units, refer to species, populations, individuals or other taxonomic rank\n");
  Print("A matrix (B) with trait description of OTUs should be always specified.\n");
  RawFile fileB = AskFile(kDataNameLength);  // the data-set name
  std::optional<RawFile> fileF;
  if (AskYesNumber("A matrix (F) with phylogenetic resemblances of the OTUs 0/1\t")) fileF.emplace(AskFile());
  Print("A matrix (W) with records of OTUS in commmunities should be always specified.\n");
  RawFile fileW = AskFile();
  std::optional<RawFile> fileSpp;
  if (AskYesNumber("Species names of OTUs 0/1\t")) fileSpp.emplace(AskFile(kSpeciesFileNameLength));
  std::optional<RawFile> fileE;
  if (AskYesNumber("A matrix (E) with ecosystem variables of the community sites 0/1\t")) fileE.emplace(AskFile(kDataNameLength));

  PrintSeparator();
  Print("Number of OTUs: ");
  tcst = AskCount();
  Print("Enter number of traits (characters): ");
  nch = AskCount();
  TraitFile traitFile = AskTraitLayout(fileB);
  ReadUntilAccepted(fileB, [&] { ReadTraits(fileB, traitFile); });
  AskTraitTypesAndGroups(fileB, traitFile);
  if (fileF) ReadPhylogeny(*fileF);
  ReadCommunities(fileW);
  if (fileSpp) ReadSpeciesNames(*fileSpp);
  if (fileE) ReadEnvironment(*fileE);

  SayCoarsenedVariables();
  CountStates(nch, tcst, onsta, csm_Float);
  dataName = fileB.name;
  WriteFormda(tcst, whichFormda, dataName, csm_Float, cadat);
  FreeGlobals2();
}

void OpenEnv(std::string& name, int communities, int* nVariables, OwnedMatrix<float>& matrix) {
  HandleEventInfoWhere("OpenEnv");
  Print("Number of environmental variables: ");
  const int variables = *nVariables = AskCount();
  envLabel = MakeLabels(variables, kLabelLength);
  envVarType = OwnedVector<int>(variables);
  Print("Labels for environmental variables: \n");
  Print("   1  given by default\n");
  Print("   2  specify labels \n");
  if (AskOption("1 2") == 1) {
    StoreLabels(envLabel, variables, {});
  } else {
    std::fprintf(out, "Enter labels for variables (max. %d letters, digits or combination):\n", kLabelLength);
    std::vector<std::string> typed(static_cast<std::size_t>(variables));
    ReadLongInput(variables, kLabelLength, typed.data(), "variable labels");
    StoreLabels(envLabel, variables, typed);
  }
  std::FILE* fp = nullptr;
  while (!fp) {
    Print("Environmental variables filename: ");
    if (!ReadFileNameIn(name, kDataNameLength)) continue;
    fp = fopenck(name, volumeName.c_str(), "r");
  }
  RawDataFile file(fp, volumeName + name);
  ReadEnvironmentMatrix(file, communities, variables, AskByCommunities(variables), matrix);
  file.ExpectEnd();
  AskEnvironmentKind(variables);
}
