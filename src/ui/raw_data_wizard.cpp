#include "ui/raw_data_wizard.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/missing.hpp"
#include "base/progress.hpp"
#include "session/data_checks.hpp"
#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/raw_matrix_reader.hpp"
#include "ui/menu_header.hpp"

namespace {

constexpr int kLabelField = 10;  // width and precision of the labels shown in prompts

void Print(const char* text) { std::fputs(text, out); }
void PrintSeparator() { std::fprintf(out, "%s\n", lineL); }

int AskOption(const char* accepted) {
  Print("Type option no.: ");
  return ReadIntIn("%d\n", accepted);
}

int AskCount() { return ReadIntIn("%d\n", "-", 1, 2147483647); }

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
  std::optional<RawDataFile> reader;
};

// maxLength: the longest name that the field keeping it takes.
RawFile AskFile(std::size_t maxLength = kMaxPathLength) {
  RawFile f;
  std::FILE* fp = ReadDataFileName(f.name, maxLength);
  f.reader.emplace(fp, f.name);
  return f;
}

// The labels "1", "2", ... or the words read from the file.
void StoreLabels(const OwnedMatrix<char>& labels, int n, const std::vector<std::string>& read) {
  for (int k = 0; k < n; ++k) SetLabel(labels, k, read.empty() ? std::to_string(k + 1) : read[k]);
}

int AskLabelOption(const char* title, const char* byDefault, const std::string& fileName) {
  Print(title);
  Print(byDefault);
  std::fprintf(out, "   2  read labels at the end of file %s\n", fileName.c_str());
  return AskOption("1 2");
}

// ---- B ----------------------------------------------------------------------

// Where the values of B stood in its file, for the checks that need the
// trait types, which are asked after the file is read.
struct TraitFile {
  std::string name;
  bool traitsAsRows = false;
  ValueLines lines;
};

TraitFile ReadTraits(RawFile& b) {
  const int labelOption =
      AskLabelOption("Labels for traits: \n", "   1  given by default \n", b.name);
  Print("Trait matrix (B) format (OTUs = Operational Taxonomic Units): \n");
  Print("   1  OTUs as columns / traits as rows \n");
  Print("   2  OTUs as rows / traits as columns \n");
  const int layout = AskOption("1 2");

  const std::size_t otus = static_cast<std::size_t>(tcst), traits = static_cast<std::size_t>(nch);
  const std::vector<float> values = b.reader->Values<float>(otus * traits, "values of matrix B");
  if (layout == 1) b.reader->ExpectRows(traits, otus, "traits as rows: one value per OTU");
  else b.reader->ExpectRows(otus, traits, "OTUs as rows: one value per trait");
  TraitFile read{b.name, layout == 1, b.reader->LastValueLines()};
  const std::vector<std::string> labels =
      labelOption == 2 ? b.reader->Labels(traits, "trait labels") : std::vector<std::string>();
  b.reader->ExpectEnd();
  b.reader.reset();

  onsta = OwnedVector<int>(nch);
  chtype = OwnedVector<int>(nch);
  chrange = OwnedVector<float>(nch);
  traitGroups = OwnedVector<int>(nch);
  chLabel = MakeLabels(nch, kLabelLength);
  csm_Float = OwnedMatrix<float>(tcst, nch);
  for (std::size_t i = 0; i < otus; ++i)
    for (std::size_t j = 0; j < traits; ++j)
      csm_Float[static_cast<int>(i)][j] = layout == 1 ? values[j * otus + i] : values[i * traits + j];
  StoreLabels(chLabel, nch, labels);
  return read;
}

// Every value of B agrees with the type of its trait: 0 or 1 for a binary
// trait, a whole number for a nominal or ordinal one (-999 missing). The
// first value in file order that does not is refused.
void CheckTraitValues(const TraitFile& b) {
  const std::size_t otus = static_cast<std::size_t>(tcst), traits = static_cast<std::size_t>(nch);
  for (std::size_t k = 0; k < otus * traits; ++k) {
    const std::size_t i = b.traitsAsRows ? k % otus : k / traits;
    const std::size_t j = b.traitsAsRows ? k / otus : k % traits;
    const float v = csm_Float[static_cast<int>(i)][j];
    const int type = chtype[static_cast<int>(j)];
    if (IsMissing(v)) continue;
    if (type == 1 && v != 0 && v != 1)
      RefuseRawValue(b.name, b.lines.LineOf(k), "%g is neither 0 nor 1, but trait %s is binary (type 1).",
                     static_cast<double>(v), chLabel[j]);
    if ((type == 2 || type == 4) && v != std::trunc(v))
      RefuseRawValue(b.name, b.lines.LineOf(k), "%g is not a whole number, but trait %s is %s (type %d).",
                     static_cast<double>(v), chLabel[j], type == 2 ? "nominal" : "ordinal", type);
  }
}

void AskTraitTypesAndGroups(const TraitFile& b) {
  Print("Trait type (1 for dichotomous, 2 for nominal, 3 for interval or ratio scale, 4 for ordinal): \n");
  Print("Traits:     \t");
  PrintLabelFields(chLabel, nch, "\t");
  Print("\n");
  ReadLongInput(nch, chtype.get(), "trait types", "1 2 3 4");
  CheckTraitValues(b);

  hasTraitGroups = AskYesNumber("Wish to specify groups of traits? 0/1 ");
  if (hasTraitGroups) {
    Print("Traits:     \t");
    PrintLabelFields(chLabel, nch, "\t");
    Print("\n");
    ReadLongInput(nch, traitGroups.get(), "trait groups", nullptr);
  }
}

// ---- F ----------------------------------------------------------------------

// A full matrix of distances (n x n, row by row) holds no negative value and
// is symmetric within 1e-6 of its largest value; -999 is missing and
// compared with nothing. The first value in file order that breaks the rule
// is refused (of an unequal pair, the one below the diagonal).
void CheckDistances(const std::string& name, std::size_t n, const std::vector<double>& d, const ValueLines& lines) {
  double largest = 0;
  for (std::size_t k = 0; k < d.size(); ++k) {
    if (IsMissing(d[k])) continue;
    if (d[k] < 0)
      RefuseRawValue(name, lines.LineOf(k), "%g is a negative distance (row %zu, column %zu).", d[k], k / n + 1,
                     k % n + 1);
    largest = std::max(largest, d[k]);
  }
  const double tolerance = 1e-6 * largest;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const double below = d[i * n + j], above = d[j * n + i];
      if (IsMissing(below) || IsMissing(above) || std::fabs(below - above) <= tolerance) continue;
      RefuseRawValue(name, lines.LineOf(i * n + j),
                     "%g (row %zu, column %zu) differs from %g (row %zu, column %zu): distances are symmetric.",
                     below, i + 1, j + 1, above, j + 1, i + 1);
    }
  }
}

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
  const int form = AskOption("1 2 3");

  const std::size_t n = static_cast<std::size_t>(tcst);
  const std::size_t count = form == 3 ? n * (n + 1) / 2 : n * n;
  const std::vector<double> values = f.reader->Values<double>(count, "values of matrix F");
  if (form != 3) f.reader->ExpectRows(n, n, "one row per OTU: one value per OTU");
  if (form == 1) CheckDistances(f.name, n, values, f.reader->LastValueLines());
  f.reader->ExpectEnd();
  f.reader.reset();

  phylogenyRese = OwnedMatrix<double>(tcst, tcst);
  double** F = phylogenyRese.get();
  if (form == 3) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j <= i; ++j) F[i][j] = values[at++];
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < i; ++j) F[j][i] = F[i][j];
    phylogenyMatrixType = 1;
    return;
  }
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) F[i][j] = values[i * n + j];
  if (form == 2) {
    phylogenyMatrixType = 1;
    return;
  }
  phylogenyMatrixType = 3;
  double dMax = 0;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i; j < n; ++j) dMax = std::max(dMax, F[i][j]);
  if (dMax > 1) {
    // A missing distance stays missing.
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j)
        if (!IsMissing(F[i][j])) F[i][j] /= dMax;
    Print("\nPhylogenetic distances were normalized to values in the range [0,1] by Dnorm = D/Dmax\n");
  }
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
    long long sum = 0;
    for (int c = 0; c < ncsm; ++c) sum += std::max(ncst[c], 0);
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
  const int layout = AskOption("1 2 3");

  const std::size_t otus = static_cast<std::size_t>(tcst), communities = static_cast<std::size_t>(ncsm);
  std::size_t count = otus * communities;
  if (layout == 3) {
    // The counts are typed one per community: a community count that the
    // file cannot hold (a value or label each) is refused before they are.
    if (!w.reader->MayHold(communities)) w.reader->RefuseTooShort(communities, "communities");
    ncst = OwnedVector<int>(ncsm);
    count = AskOTUsPerCommunity();
  }
  const std::vector<float> values = w.reader->Values<float>(count, "values of matrix W");
  if (layout == 1) w.reader->ExpectRows(communities, otus, "communities as rows: one value per OTU");
  if (layout == 2) w.reader->ExpectRows(otus, communities, "communities as columns: one value per community");
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (values[k] < 0 && !IsMissing(values[k]))
      RefuseRawValue(w.name, w.reader->LastValueLines().LineOf(k),
                     "%g is negative; W holds quantities or presences (-999 for a missing value).",
                     static_cast<double>(values[k]));
  }
  const std::vector<std::string> labels =
      labelOption == 2 ? w.reader->Labels(communities, "community labels") : std::vector<std::string>();
  w.reader->ExpectEnd();
  w.reader.reset();

  if (layout != 3) ncst = OwnedVector<int>(ncsm);
  reLabel = MakeLabels(ncsm, kLabelLength);
  cadat = OwnedMatrix<float>(tcst, ncsm);
  if (layout == 3) {
    std::size_t row = 0;
    for (int c = 0; c < ncsm; ++c)
      for (int k = 0; k < ncst[c]; ++k, ++row) cadat[static_cast<int>(row)][c] = values[row];
  } else {
    for (std::size_t i = 0; i < otus; ++i)
      for (std::size_t c = 0; c < communities; ++c)
        cadat[static_cast<int>(i)][c] = layout == 1 ? values[c * otus + i] : values[i * communities + c];
  }
  StoreLabels(reLabel, ncsm, labels);

  for (int c = 0; c < ncsm; ++c) {
    bool present = false;
    for (int i = 0; i < tcst && !present; ++i) present = cadat[i][c] != 0 && !IsMissing(cadat[i][c]);
    if (!present)
      std::fprintf(out,
                   "\nPlease check matrix W. Sampling unit %s has all values zero or missing (-999), which will "
                   "generate unreliable results.",
                   reLabel[c]);
  }
}

// ---- species ------------------------------------------------------------------

void ReadSpeciesNames(RawFile& s) {
  nSpp = tcst;
  whichSpp = s.name;
  PrintSeparator();
  Print("Species labels are: \n");
  Print("   1  the first 4 characters preceding each species name\n");
  Print("   2  to be created by the program\n");
  const int labelOption = AskOption("1 2");
  const std::vector<std::string> names =
      s.reader->Names(static_cast<std::size_t>(tcst), kSpeciesNameLength, "species names");
  s.reader->ExpectEnd(true);
  s.reader.reset();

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
  temEnvQuant = temEnvQual = temEnvBin = 0;
  if (optEnvVarType <= 4) {
    const int type = optEnvVarType <= 2 ? 3 : optEnvVarType == 3 ? 2 : 1;
    for (int k = 0; k < variables; ++k) envVarType[k] = type;
    (type == 3 ? temEnvQuant : type == 2 ? temEnvQual : temEnvBin) = 1;
    return;
  }
  for (;;) {
    Print("Enter variable type (1:binary, 2:nominal, 3:quantitative interval or ratio scale, 4:ordinal): \n");
    Print("Variable:    \t");
    PrintLabelFields(envLabel, variables, " ");
    ReadLongInput(variables, envVarType.get(), "variable type", "1 2 3 4");
    // The flags gather over every entry made since the kind was asked.
    for (int k = 0; k < variables; ++k) {
      if (envVarType[k] == 1) temEnvBin = 1;
      else if (envVarType[k] == 2) temEnvQual = 1;
      else temEnvQuant = 1;
    }
    if (temEnvBin + temEnvQual + temEnvQuant >= 2) return;
    Print("Data not mixed as indicated!!!\n");
    Print("Wish to correct manually? y/n ");
    if (ReadCharIn("y n") == 'y') continue;
    if (temEnvQual) optEnvVarType = 3;
    else if (temEnvQuant) optEnvVarType = 2;
    else if (temEnvBin) optEnvVarType = 4;
    return;
  }
}

// The values of E (communities by `variables`), by communities or by
// variables as the user says when there are two or more variables.
void ReadEnvironmentValues(RawDataFile& f, int communities, int variables, OwnedMatrix<float>& E) {
  bool byCommunities = false;
  if (variables >= 2) {
    Print("Data entered by communities(N) or by variables(T)?: ");
    byCommunities = ReadCharIn("n t") == 'n';
  }
  const std::size_t rows = static_cast<std::size_t>(communities), cols = static_cast<std::size_t>(variables);
  const std::vector<float> values = f.Values<float>(rows * cols, "values of matrix E");
  if (byCommunities) f.ExpectRows(rows, cols, "by communities: one value per variable");
  else f.ExpectRows(cols, rows, "by variables: one value per community");
  E = OwnedMatrix<float>(communities, variables);
  for (std::size_t c = 0; c < rows; ++c)
    for (std::size_t k = 0; k < cols; ++k)
      E[static_cast<int>(c)][k] = byCommunities ? values[c * cols + k] : values[k * rows + c];
}

void ReadEnvironment(RawFile& e) {
  PrintSeparator();
  Print("Number of environmental variables: ");
  nenv = AskCount();
  envName = e.name;
  const std::size_t count = static_cast<std::size_t>(ncsm) * static_cast<std::size_t>(nenv);
  if (!e.reader->MayHold(count)) e.reader->RefuseTooShort(count, "values of matrix E");
  envLabel = MakeLabels(nenv, kLabelLength);
  envVarType = OwnedVector<int>(nenv);
  const int labelOption = AskLabelOption("Labels for environmental variables: \n", "   1  given by default\n", e.name);
  AskEnvironmentKind(nenv);
  ReadEnvironmentValues(*e.reader, ncsm, nenv, env);
  const std::vector<std::string> labels = labelOption == 2
                                              ? e.reader->Labels(static_cast<std::size_t>(nenv), "variable labels")
                                              : std::vector<std::string>();
  e.reader->ExpectEnd();
  e.reader.reset();
  StoreLabels(envLabel, nenv, labels);

  for (int c = 0; c < ncsm; ++c) {
    bool allMissing = true;
    for (int k = 0; k < nenv && allMissing; ++k) allMissing = IsMissing(env[c][k]);
    if (allMissing)
      std::fprintf(out,
                   "\nPlease check matrix E. Sampling unit %s has all values missing (-999), which will generate "
                   "unreliable results.",
                   reLabel[c]);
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
  FreeGlobals2();
  tcst = nch = nSpp = ncsm = nenv = 0;
  hasPhylogeny = false;
  hasTraitGroups = false;
  phylogenyMatrixType = 0;
  SMWSize = 1;
  whichSpp.clear();
  envName.clear();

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
  const TraitFile traitFile = ReadTraits(fileB);
  AskTraitTypesAndGroups(traitFile);
  if (fileF) ReadPhylogeny(*fileF);
  ReadCommunities(fileW);
  if (fileSpp) ReadSpeciesNames(*fileSpp);
  if (fileE) ReadEnvironment(*fileE);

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
  ReadEnvironmentValues(file, communities, variables, matrix);
  file.ExpectEnd();
  AskEnvironmentKind(variables);
}
