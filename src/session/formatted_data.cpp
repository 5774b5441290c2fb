/*
 * Reads and writes the formatted-data file in its four layouts, filling the global session state
 * from it. Each reader opens the file, releases the loaded data set through ReleaseLoadedSession,
 * reads the header, then sizes and fills the arrays in file order, checking each count before it
 * allocates. The writers print the same rows in the same order from the session state and commit
 * through SafeFileWriter. OpenFormda(int) tells the current, 2008 and coded layouts apart by the
 * word after the header. OpenFormda(veldraInput*, int) looks for the sectioned stamp first and
 * otherwise falls back to OpenFormda(1); ReadSections makes the record's arrays views of the
 * session arrays, so both go together.
 */
#include "session/formatted_data.hpp"

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "base/printing.hpp"
#include "base/safe_writer.hpp"
#include "base/progress.hpp"
#include "base/data_file_reader.hpp"
#include "session/partition_views.hpp"
#include "session/stored_precision.hpp"

namespace {

// No limit on the word's length, for words that are only compared with a stamp or "SMW" and then
// dropped.
constexpr std::size_t kAnyLength = std::numeric_limits<std::size_t>::max();
// The word of a code row (or the stamp in its place) and the word in the place
// of the ecosystem marker.
std::size_t CodeRowLength(int traits) { return 10 * static_cast<std::size_t>(traits) + 20; }
constexpr std::size_t kMarkerWordLength = 79;

// ---- reading ---------------------------------------------------------------

void ReadLabels(DataFileReader& f, const OwnedMatrix<char>& labels, int n) {
  // Labels fill rows 0..n-1 of labels in file order, one word of at most kLabelLength characters
  // each.
  for (int i = 0; i < n; ++i) SetLabel(labels, i, f.Word(kLabelLength));
}

// Fills rows x cols values in row-major file order; a must already hold rows rows of cols
// elements, so every caller allocates before reading.
template <class T>
void ReadRows(DataFileReader& f, int rows, int cols, T** a) {
  for (int i = 0; i < rows; ++i) {
    T* row = a[i];
    for (int j = 0; j < cols; ++j) row[j] = f.Real<T>();
  }
}

// A number read as a double and cut toward zero, within lo..hi.
int NumberCutToInt(DataFileReader& f, int lo, int hi) {
  // Truncation comes first, so 2.7 is accepted as 2 and -0.5 as 0. A NaN fails the negated range
  // test because every comparison with NaN is false, and so does 5.0 for the range 1..4.
  const double t = std::trunc(f.Double());
  if (!(t >= lo && t <= hi)) f.Fail();
  return static_cast<int>(t);
}

// Each flag becomes 1 when any variable has type 1, 2 or 3 respectively; type 4 sets none of them.
void SetEnvironmentFlags() {
  temEnvBin = temEnvQual = temEnvQuant = 0;
  for (int k = 0; k < nenv; ++k) {
    if (envVarType[k] == 1) temEnvBin = 1;
    if (envVarType[k] == 2) temEnvQual = 1;
    if (envVarType[k] == 3) temEnvQuant = 1;
  }
}

}  // namespace

void AllocateSessionArrays() {
  nchor = OwnedVector<int>(nch);
  weight = OwnedVector<float>(nch);
  rcst = OwnedVector<int>(nch);
  nGrPoly = OwnedVector<int>(nch);
  partLabel = MakeLabels(kPartitionSlots, kPartitionNameLength);
  nGroupsP = OwnedVector<int>(kPartitionSlots);
  groupRelP = OwnedMatrix<int>(kPartitionSlots, ncsm);
  grLabelP = MakeLabelSlots(kPartitionSlots, ncsm, kGroupLabelLength);
  relSelect = OwnedVector<int>(ncsm);
  partCstLabel = MakeLabels(kPartitionSlots, kPartitionNameLength);
  nGroupsCstP = OwnedVector<int>(kPartitionSlots);
  groupCstP = OwnedMatrix<int>(kPartitionSlots, tcst);
  grCstLabelP = MakeLabelSlots(kPartitionSlots, tcst, kGroupLabelLength);
  partition_OTUs = OwnedVector<int>(tcst);
  whichLevelGrCstP = OwnedVector<int>(kPartitionSlots);
  // The views into the slots are pointed here, after the slots exist; FreeGlobals2 left them null
  // when it released the old slots.
  PointCurrentPartitions();
  cstTrack = OwnedMatrix<int>(nch, tcst);
  ncst = OwnedVector<int>(ncsm);
}

namespace {

// Rows 1 to 11: names, counts, labels, types, and the arrays they size.
void ReadHeader(DataFileReader& f) {
  // The first line, at most kDataNameLength characters, is the data-set name.
  dataName = f.Line(kDataNameLength, false, true);
  nch = f.Int(1, INT_MAX);
  // Checked before nch sizes chLabel and the per-trait rows below.
  f.CheckFits(nch);
  chLabel = MakeLabels(nch, kLabelLength);
  ReadLabels(f, chLabel, nch);
  chtype = OwnedVector<int>(nch);
  // Trait types must lie in 1..4; ranges are free floats, and onsta values are only checked
  // against tcst once tcst is read.
  for (int k = 0; k < nch; ++k) chtype[k] = f.Int(1, 4);
  chrange = OwnedVector<float>(nch);
  for (int k = 0; k < nch; ++k) chrange[k] = f.Float();
  onsta = OwnedVector<int>(nch);
  for (int k = 0; k < nch; ++k) onsta[k] = f.Int(0, INT_MAX);

  ncsm = f.Int(1, INT_MAX);
  f.CheckFits(ncsm);
  reLabel = MakeLabels(ncsm, kLabelLength);
  ReadLabels(f, reLabel, ncsm);
  tcst = f.Int(1, INT_MAX);
  for (int k = 0; k < nch; ++k) {
    // Any onsta entry above tcst fails the whole load.
    if (onsta[k] > tcst) f.Fail();
  }
  // B (or the code rows) and W must follow: tcst rows of nch + ncsm values.
  f.CheckFits(tcst, static_cast<std::int64_t>(nch) + ncsm);

  // Allocation precedes the read of ncst because ncst is one of the arrays AllocateSessionArrays
  // makes.
  AllocateSessionArrays();
  for (int c = 0; c < ncsm; ++c) ncst[c] = f.Int(0, tcst);
  // ca_code has a fixed seven entries, so the header always ends with seven floats whatever the
  // counts.
  for (float& code : ca_code) code = f.Float();
}

// The coded rows: each OTU's codes turned into its row of B, then its W values.
void ReadCodedRows(DataFileReader& f, const std::string& firstRow) {
  // Only the first 2 x nch characters of a row are used: trait k reads the pair at 2k and 2k+1, so
  // with nch = 3 a row needs at least 6 characters and trait 2 reads characters 4 and 5.
  const std::size_t used = 2 * static_cast<std::size_t>(nch);
  for (int t = 0; t < tcst; ++t) {
    // The first row was already read by OpenFormda while it looked for a stamp, so it is passed in
    // rather than read again.
    const std::string_view row = t == 0 ? std::string_view(firstRow) : f.Word(CodeRowLength(nch));
    if (row.size() < used) f.Fail();
    for (int k = 0; k < nch; ++k) csm_Float[t][k] = static_cast<float>(CodePairValue(row[2 * k], row[2 * k + 1]));
    // Each OTU's W values follow its own code row, unlike the stamped layouts where all of B
    // precedes all of W.
    for (int c = 0; c < ncsm; ++c) cadat[t][c] = f.Float();
  }
}

// Rows 16 and 17.
void ReadEcosystemBlock(DataFileReader& f) {
  nenv = f.Int(0, INT_MAX);
  // A count of 0 ends the block with env, envLabel and envVarType left unallocated.
  if (nenv == 0) return;
  f.CheckFits(nenv, ncsm);
  // The word after the count is either versionFormda, opening the block with a kind and types, or,
  // in older files, the first variable label.
  const std::string word(f.Word(kMarkerWordLength));
  envVarType = OwnedVector<int>(nenv);
  envLabel = MakeLabels(nenv, kLabelLength);
  if (word == versionFormda) {
    optEnvVarType = f.Int(1, 5);
    for (int k = 0; k < nenv; ++k) envVarType[k] = f.Int(1, 4);
    ReadLabels(f, envLabel, nenv);
  } else {
    // Files of earlier versions: no kind, no types; the word is the first label.
    optEnvVarType = 2;
    for (int k = 0; k < nenv; ++k) envVarType[k] = 3;
    // The word was read with the longer marker limit, so as a label its length is checked here.
    if (word.size() > static_cast<std::size_t>(kLabelLength)) f.Fail();
    SetLabel(envLabel, 0, word);
    for (int k = 1; k < nenv; ++k) SetLabel(envLabel, k, f.Word(kLabelLength));
  }
  envName = f.Line(kDataNameLength, false, true);
  // Held communities by variables, but the file has one line per variable, so the loop is
  // transposed: line k fills env[c][k] for every community c.
  env = OwnedMatrix<float>(ncsm, nenv);
  for (int k = 0; k < nenv; ++k) {
    for (int c = 0; c < ncsm; ++c) env[c][k] = f.Float();
  }
  // The flags can only be set once every type is read.
  SetEnvironmentFlags();
}

void ReadSpeciesNamesAndMaps(DataFileReader& f, int otus, int communities) {
  // Names come first, then the species-by-community map, then the OTU-by-species map; each map
  // cell is one character checked by ListedChar against "0 1".
  for (int s = 0; s < nSpp; ++s) SetLabel(spp, s, f.Line(kSpeciesNameLength, true, false));
  for (int s = 0; s < nSpp; ++s)
    for (int c = 0; c < communities; ++c) sppRelMap[s][c] = f.ListedChar("0 1");
  for (int t = 0; t < otus; ++t)
    for (int s = 0; s < nSpp; ++s) cstSppMap[t][s] = f.ListedChar("0 1");
}

void AllocateSpecies(DataFileReader& f, int otus, int communities) {
  // Both maps are checked by one call, nSpp rows of communities + otus cells, the sum widened to
  // 64 bits so it cannot overflow int.
  f.CheckFits(nSpp, static_cast<std::int64_t>(communities) + otus);
  spp = MakeLabels(nSpp, kSpeciesNameLength);
  sppRelMap = OwnedMatrix<char>(nSpp, communities);
  cstSppMap = OwnedMatrix<char>(otus, nSpp);
}

// Rows 18 and 19.
void ReadSpeciesBlock(DataFileReader& f) {
  nSpp = f.Int(0, INT_MAX);
  // A count of 0 leaves spp and both maps unallocated.
  if (nSpp == 0) return;
  AllocateSpecies(f, tcst, ncsm);
  whichSpp = f.Line(kSpeciesFileNameLength, false, true);
  ReadSpeciesNamesAndMaps(f, tcst, ncsm);
}

// Row 20: one word, whatever it is; "SMW" announces the window size.
void ReadSplitMovingWindow(DataFileReader& f) {
  // Any other word is consumed and gives SMWSize 1; "SMW" must be followed by an integer of at
  // least 1.
  if (f.Word(kAnyLength) == "SMW") SMWSize = f.Int(1, INT_MAX);
  else SMWSize = 1;
}

// Rows 21 and 22. The flag is a plain integer read: anything else (the time
// line of a 2008 file, the end of the file) means no phylogeny.
void ReadPhylogeny(DataFileReader& f) {
  hasPhylogeny = false;
  const std::optional<int> flag = f.TryInt();
  if (!flag || *flag == 0) return;
  hasPhylogeny = true;
  // Read without a range; only 1, 2 and 3 are accepted by the branches below.
  phylogenyMatrixType = f.Int();
  // Types 1 and 3 hold a tcst x tcst matrix of doubles; type 2 holds nClados float variables per
  // OTU, their types read before the rows.
  if (phylogenyMatrixType == 1 || phylogenyMatrixType == 3) {
    f.CheckFits(tcst, tcst);
    phylogenyRese = OwnedMatrix<double>(tcst, tcst);
    ReadRows(f, tcst, tcst, phylogenyRese.get());
  } else if (phylogenyMatrixType == 2) {
    nClados = f.Int(1, INT_MAX);
    f.CheckFits(tcst, nClados);
    phylogenyData = OwnedMatrix<float>(tcst, nClados);
    phylogenyVarType = OwnedVector<int>(nClados);
    for (int k = 0; k < nClados; ++k) phylogenyVarType[k] = f.Int(1, 4);
    ReadRows(f, tcst, nClados, phylogenyData.get());
    // The resemblances computed from these variables: allocated once the
    // file has shown tcst rows of them.
    phylogenyRese = OwnedMatrix<double>(tcst, tcst);
  } else {
    f.Fail();  // an unknown form would leave an all-zero "phylogeny"
  }
}

// ---- writing ---------------------------------------------------------------

void PrintLabelRow(SafeFileWriter& w, int n, char** labels) {
  // Every label, the last included, is followed by a tab before the newline.
  for (int i = 0; i < n; ++i) w.Printf("%s\t", labels[i]);
  w.Printf("\n");
}

// The caller gives the format, so widths differ by row: "%2d\t" for trait types, "%3d\t" for
// community counts.
void PrintIntRow(SafeFileWriter& w, int n, const int* v, const char* format) {
  for (int i = 0; i < n; ++i) w.Printf(format, v[i]);
  w.Printf("\n");
}

// Zeros hold the places of values this layout does not keep, so each row still has its count of
// fields for the reader.
void PrintZeros(SafeFileWriter& w, int n) {
  for (int i = 0; i < n; ++i) w.Printf("0\t");
  w.Printf("\n");
}

// Exactly cols characters per row with no separator, one character per map cell, so the rows need
// no terminator.
void PrintCharRows(SafeFileWriter& w, int rows, int cols, char** a) {
  for (int i = 0; i < rows; ++i) {
    w.Write(a[i], static_cast<std::size_t>(cols));
    w.Printf("\n");
  }
}

// Rows 1 to 12; the coded layout keeps the real ranges, counts and code values.
void WriteHeaderRows(SafeFileWriter& w, int nOTUs, const std::string& name, bool coded) {
  w.Printf("%s \n", name.c_str());
  w.Printf("%d \n", nch);
  PrintLabelRow(w, nch, chLabel);
  PrintIntRow(w, nch, chtype, "%2d\t");
  // Only the coded layout keeps the trait ranges; otherwise nch zeros keep the row readable as nch
  // floats.
  if (coded) {
    for (int k = 0; k < nch; ++k) w.Printf("%2g\t", static_cast<double>(chrange[k]));
    w.Printf("\n");
  } else {
    PrintZeros(w, nch);
  }
  PrintIntRow(w, nch, onsta, "%2d\t");
  w.Printf("%d \n", ncsm);
  PrintLabelRow(w, ncsm, reLabel);
  // The count passed in, which may differ from tcst; every per-OTU row written later uses it too.
  w.Printf("%d \n", nOTUs);
  if (coded) {
    // ncst and ca_code are kept only in the coded layout; otherwise ncsm zeros and seven zeros
    // hold their places.
    PrintIntRow(w, ncsm, ncst, "%3d\t");
    for (float code : ca_code) w.Printf("%g\t", static_cast<double>(code));
    w.Printf("\n");
  } else {
    PrintZeros(w, ncsm);
    PrintZeros(w, static_cast<int>(ca_code.size()));
  }
  w.Printf("\n");
}

// Rows 16 to 20.
void WriteTailRows(SafeFileWriter& w, int nOTUs) {
  w.Printf("%d \n", nenv);
  if (nenv > 0) {
    // versionFormda is always written before the kind and types, so the file is read back through
    // the first branch of ReadEcosystemBlock, not the older-labels one.
    w.Printf("%s \n", versionFormda);
    w.Printf("%d \n", optEnvVarType);
    PrintIntRow(w, nenv, envVarType, "%d\t");
    PrintLabelRow(w, nenv, envLabel);
    w.Printf("%s \n", envName.c_str());
    for (int k = 0; k < nenv; ++k) {
      // One line per variable with kStoredDigits significant digits, matching the transposed read
      // of ReadEcosystemBlock.
      for (int c = 0; c < ncsm; ++c) w.Printf("%6.*g\t", kStoredDigits, static_cast<double>(env[c][k]));
      w.Printf("\n");
    }
  }
  w.Printf("%d \n", nSpp);
  if (nSpp > 0) {
    w.Printf("%s \n", whichSpp.c_str());
    for (int s = 0; s < nSpp; ++s) w.Printf("%-s\n", spp[s]);
    // Both maps come from the session arrays, so their rows and columns must already match ncsm
    // and nOTUs.
    PrintCharRows(w, nSpp, ncsm, sppRelMap);
    PrintCharRows(w, nOTUs, nSpp, cstSppMap);
  }
  // The window row is written in every layout, so a rewritten file never gets SMWSize 1 by its
  // absence.
  w.Printf("SMW %d\n", SMWSize);
}

void WriteTimeAndCommit(SafeFileWriter& w) {
  TimeStamp(w.fp());
  // Check comes before Commit, so a write that failed earlier leaves the old file in place.
  w.Check();
  w.Commit();
}

}  // namespace

void ReleaseLoadedSession() {
  // The record is moved out first because FreeGlobals2 resets it; it is then emptied to a default
  // veldraInput except for its path.
  std::unique_ptr<veldraInput> record = std::move(sy);
  FreeGlobals2();
  if (record) {
    std::string path = std::move(record->path);
    *record = veldraInput{};
    record->path = std::move(path);
  }
  sy = std::move(record);
}

void OpenFormda(int mode) {
  HandleEventInfoWhere("OpenFormda");
  // The file is opened before the loaded data set is released, so a file that cannot be opened
  // leaves the session as it was.
  DataFileReader f = OpenDataFile(whichFormda, volumeName);
  ReleaseLoadedSession();
  ReadHeader(f);
  // Any mode other than 1 stops after the header, with B, W and the later blocks unallocated.
  if (mode != 1) {
    dirtyOrig = 0;
    return;
  }
  cadat = OwnedMatrix<float>(tcst, ncsm);
  csm_Float = OwnedMatrix<float>(tcst, nch);
  // One word of up to a code row's length decides the layout: a stamp means B then W as numbers,
  // anything else is the first coded row.
  const std::string first(f.Word(CodeRowLength(nch)));
  // Kept for the end of the load: only the current layout carries the trait-group row.
  const bool current = first == kFormdaStamp;
  if (current || first == kFormdaStamp2008) {
    ReadRows(f, tcst, nch, csm_Float.get());
    ReadRows(f, tcst, ncsm, cadat.get());
  } else {
    ReadCodedRows(f, first);
  }
  ReadEcosystemBlock(f);
  ReadSpeciesBlock(f);
  ReadSplitMovingWindow(f);
  ReadPhylogeny(f);
  // Allocated with nch entries in every layout; only the current layout may fill it.
  traitGroups = OwnedVector<int>(nch);
  hasTraitGroups = false;
  if (current) {
    hasTraitGroups = f.Int() != 0;
    if (hasTraitGroups) {
      for (int k = 0; k < nch; ++k) traitGroups[k] = f.Int();
    }
  }
  dirtyOrig = 0;
}

void OpenFormda_OLD(int mode) {
  HandleEventInfoWhere("OpenFormda_OLD");
  DataFileReader f = OpenDataFile(whichFormda, volumeName);
  ReleaseLoadedSession();
  ReadHeader(f);
  if (mode == 1) {
    // 10 x nch + 1 must fit in int; with nch above (INT_MAX - 1) / 10 the row size would overflow.
    if (nch > (INT_MAX - 1) / 10) f.Fail();
    const int rowLength = 10 * nch;
    cadat = OwnedMatrix<float>(tcst, ncsm);
    csm = OwnedMatrix<char>(tcst, rowLength + 1);
    for (int t = 0; t < tcst; ++t) {
      // The word is capped at 10 x nch characters, one less than a csm row.
      const std::string_view row = f.Word(static_cast<std::size_t>(rowLength));
      // A stamp where the first code row should be: not the coded layout.
      if (row.size() < 2 * static_cast<std::size_t>(nch) || (t == 0 && (row == kFormdaStamp || row == kFormdaStamp2008)))
        f.Fail();
      row.copy(csm[t], row.size());
      for (int c = 0; c < ncsm; ++c) cadat[t][c] = f.Float();
    }
    // This layout carries no phylogeny and no trait groups, so reading stops after the window row.
    ReadEcosystemBlock(f);
    ReadSpeciesBlock(f);
    ReadSplitMovingWindow(f);
  }
  dirtyOrig = 0;
}

void WriteFormda(int nOTUs, const std::string& path, const std::string& name, float** B, float** W) {
  HandleEventInfoWhere("WriteFormda");
  // The file goes to volumeName + path, so writing does not change whichFormda.
  SafeFileWriter w(volumeName + path);
  WriteHeaderRows(w, nOTUs, name, false);
  // The stamp lets OpenFormda read B and W as numbers.
  w.Printf("%s \n", kFormdaStamp);
  PrintMatrixTab(w.fp(), nOTUs, nch, B, kStoredDigits);
  w.Printf("\n");
  PrintMatrixTab(w.fp(), nOTUs, ncsm, W, kStoredDigits);
  w.Printf("\n");
  w.Check();
  WriteTailRows(w, nOTUs);
  // The flag is written even without a phylogeny, so the reader's TryInt finds 0.
  w.Printf("%d\n", hasPhylogeny ? 1 : 0);
  if (hasPhylogeny) {
    w.Printf("%d\n", phylogenyMatrixType);
    if (phylogenyMatrixType == 1 || phylogenyMatrixType == 3) {
      // Only the first nOTUs rows and columns of phylogenyRese are written, so it must hold at
      // least that many.
      for (int i = 0; i < nOTUs; ++i) {
        for (int j = 0; j < nOTUs; ++j) w.Printf("%g\t", phylogenyRese[i][j]);
        w.Printf("\n");
      }
    } else if (phylogenyMatrixType == 2) {
      w.Printf("%d\n", nClados);
      PrintIntRow(w, nClados, phylogenyVarType, "%d\t");
      // Only the first nOTUs rows of phylogenyData are written, each with all nClados variables.
      for (int i = 0; i < nOTUs; ++i) {
        for (int k = 0; k < nClados; ++k) w.Printf("%g\t", static_cast<double>(phylogenyData[i][k]));
        w.Printf("\n");
      }
    }
  }
  w.Printf("%d\n", hasTraitGroups ? 1 : 0);
  if (hasTraitGroups) PrintIntRow(w, nch, traitGroups, "%d\t");
  WriteTimeAndCommit(w);
}

void WriteFormda_OLD(int nOTUs, const std::string& path, const std::string& name, char** codes, float** W) {
  HandleEventInfoWhere("WriteFormda_OLD");
  SafeFileWriter w(volumeName + path);
  WriteHeaderRows(w, nOTUs, name, true);
  for (int t = 0; t < nOTUs; ++t) {
    // The precision "%.*s" writes exactly 2 x nch characters without needing a terminator: with
    // nch = 3, six characters then a tab.
    w.Printf("%.*s\t", 2 * nch, codes[t]);
    // W uses "%5g", six significant digits by %g's default, and follows the codes on the same
    // line, as ReadCodedRows expects.
    for (int c = 0; c < ncsm; ++c) w.Printf("%5g\t", static_cast<double>(W[t][c]));
    w.Printf("\n");
  }
  // No phylogeny and no trait groups follow in this layout.
  WriteTailRows(w, nOTUs);
  WriteTimeAndCommit(w);
}

// ---- the sectioned layout --------------------------------------------------

void WriteFormda(const veldraInput* v) {
  HandleEventInfoWhere("WriteFormda");
  SafeFileWriter w(whichFormda);
  std::FILE* fp = w.fp();
  // The stamp comes before any count, so OpenFormda(veldraInput*, int) can tell this layout from
  // its first word.
  w.Printf("%s\n", kFormdaStampSectioned);
  w.Printf("%d\n", v->nOTU);
  // Each section is a 0 or 1 flag after a blank line, its content following only when set, in the
  // order B, F, W, species, E that ReadSections reads.
  w.Printf("\n%d\n", v->hasB);
  if (v->hasB) {
    w.Printf("%s\n", v->nameB.c_str());
    w.Printf("%d\n", v->nTraits);
    PrintStringVectorTab(fp, v->nTraits, v->traitLabels, nullptr);
    PrintVectorTab(fp, v->nTraits, v->traitTypes, nullptr);
    PrintMatrixFloat(fp, v->nOTU, v->nTraits, v->B, sDigits, 0, maxColsPrint);
    w.Check();
  }
  w.Printf("\n%d\n", v->hasF);
  if (v->hasF) {
    w.Printf("%s\n", v->nameF.c_str());
    PrintMatrixTab(fp, v->nOTU, v->nOTU, v->F, sDigits);
    w.Check();
  }
  w.Printf("\n%d\n", v->hasW);
  if (v->hasW) {
    w.Printf("%s\n", v->nameW.c_str());
    w.Printf("%d\n", v->nComm);
    PrintStringVectorTab(fp, v->nComm, v->commLabels, nullptr);
    PrintMatrixTab(fp, v->nOTU, v->nComm, v->W, sDigits);
    w.Check();
  }
  w.Printf("\n%d\n", v->hasSpp);
  if (v->hasSpp) {
    w.Printf("%s\n", v->nameSpp.c_str());
    w.Printf("%d\n", v->nSpp);
    for (int s = 0; s < v->nSpp; ++s) w.Printf("%s\n", v->species[s]);
    PrintMatrixTab(fp, v->nSpp, v->nComm, v->sppRelMap);
    PrintMatrixTab(fp, v->nOTU, v->nSpp, v->cstSppMap);
    w.Check();
  }
  w.Printf("\n%d\n", v->hasE);
  if (v->hasE) {
    w.Printf("%s\n", v->nameE.c_str());
    w.Printf("%d\n", v->nEnv);
    w.Printf("%d\n", v->optEnvVarType);
    PrintStringVectorTab(fp, v->nEnv, v->envLabels, nullptr);
    PrintVectorTab(fp, v->nEnv, v->envTypes, nullptr);
    // E goes here communities by variables, not transposed as in the current layout.
    PrintMatrixTab(fp, v->nComm, v->nEnv, v->E, sDigits);
    w.Check();
  }
  WriteTimeAndCommit(w);
}

namespace {

// The sections after the stamp; the session arrays are owned by the session
// state and the record's arrays are views of them.
void ReadSections(DataFileReader& f, veldraInput* v) {
  ReleaseLoadedSession();  // keeps the record, clears its views

  // The OTU count is both the record's nOTU and tcst, and must be at least 1.
  v->nOTU = tcst = f.Int(1, INT_MAX);
  v->hasB = f.Int(0, 1);
  // Counts of absent sections are zeroed first, so nch, ncsm, nSpp and nenv are 0 whenever their
  // flag is 0.
  nch = v->nTraits = 0;
  if (v->hasB) {
    v->nameB = f.Line(kRawFileNameLength, false, false);
    nch = v->nTraits = f.Int(1, INT_MAX);
    f.CheckFits(tcst, nch);
    chLabel = MakeLabels(nch, kLabelLength);
    chtype = OwnedVector<int>(nch);
    csm_Float = OwnedMatrix<float>(tcst, nch);
    // The record gets views of the session arrays before they are filled; filling one fills both.
    v->traitLabels = chLabel;
    v->traitTypes = chtype;
    v->B = csm_Float;
    ReadLabels(f, chLabel, nch);
    // Types are read as numbers cut toward zero, so 3.0 and 3.9 both give 3.
    for (int k = 0; k < nch; ++k) chtype[k] = NumberCutToInt(f, 1, 4);
    ReadRows(f, tcst, nch, csm_Float.get());
  }

  v->hasF = f.Int(0, 1);
  // Here the phylogeny is always a tcst x tcst matrix of doubles.
  hasPhylogeny = v->hasF != 0;
  if (v->hasF) {
    v->nameF = f.Line(kRawFileNameLength, false, false);
    f.CheckFits(tcst, tcst);
    phylogenyRese = OwnedMatrix<double>(tcst, tcst);
    v->F = phylogenyRese;
    ReadRows(f, tcst, tcst, phylogenyRese.get());
  }

  v->hasW = f.Int(0, 1);
  ncsm = v->nComm = 0;
  if (v->hasW) {
    v->nameW = f.Line(kRawFileNameLength, false, false);
    ncsm = v->nComm = f.Int(1, INT_MAX);
    f.CheckFits(tcst, ncsm);
    reLabel = MakeLabels(ncsm, kLabelLength);
    cadat = OwnedMatrix<float>(tcst, ncsm);
    v->commLabels = reLabel;
    v->W = cadat;
    ReadLabels(f, reLabel, ncsm);
    ReadRows(f, tcst, ncsm, cadat.get());
  }

  v->hasSpp = f.Int(0, 1);
  nSpp = v->nSpp = 0;
  if (v->hasSpp) {
    v->nameSpp = f.Line(kSpeciesFileNameLength, false, false);
    nSpp = v->nSpp = f.Int(0, INT_MAX);
    // Sized by ncsm, which is 0 when W is absent, so the species-by-community map then has no
    // columns.
    AllocateSpecies(f, tcst, ncsm);
    whichSpp = v->nameSpp;
    v->species = spp;
    v->sppRelMap = sppRelMap;
    v->cstSppMap = cstSppMap;
    ReadSpeciesNamesAndMaps(f, tcst, ncsm);
  }

  v->hasE = f.Int(0, 1);
  nenv = v->nEnv = 0;
  if (v->hasE) {
    v->nameE = f.Line(kDataNameLength, false, false);
    nenv = v->nEnv = f.Int(0, INT_MAX);
    v->optEnvVarType = optEnvVarType = f.Int(1, 5);
    // E rows are sized by the ncsm read earlier; without W it has no rows.
    f.CheckFits(ncsm, nenv);
    env = OwnedMatrix<float>(ncsm, nenv);
    envLabel = MakeLabels(nenv, kLabelLength);
    envVarType = OwnedVector<int>(nenv);
    envName = v->nameE;
    v->E = env;
    v->envLabels = envLabel;
    v->envTypes = envVarType;
    ReadLabels(f, envLabel, nenv);
    for (int k = 0; k < nenv; ++k) envVarType[k] = NumberCutToInt(f, 1, 4);
    ReadRows(f, ncsm, nenv, env.get());
  }

  // Allocated last, once every count is final; chrange, onsta and traitGroups, not stored in this
  // layout, are sized by nch.
  AllocateSessionArrays();
  chrange = OwnedVector<float>(nch);
  onsta = OwnedVector<int>(nch);
  traitGroups = OwnedVector<int>(nch);
  hasTraitGroups = false;
  SetEnvironmentFlags();
  dirtyOrig = 0;
}

}  // namespace

void OpenFormda(veldraInput* v, int) {
  HandleEventInfoWhere("OpenFormda");
  {
    DataFileReader f = OpenDataFile(v->path, "");
    // Only the first word is compared; any other sends the load to OpenFormda(1), which reads
    // whichFormda, so the file loaded is then whichever whichFormda names.
    if (f.Word(kAnyLength) == kFormdaStampSectioned) {
      ReadSections(f, v);
      return;
    }
  }  // another layout: closed here, and whichFormda is read instead
  // In this fallback the record keeps only its path, as ReleaseLoadedSession leaves it.
  OpenFormda(1);
}
