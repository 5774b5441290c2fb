/*
 * Writes and reads the session's track file as one stream of white-space separated values, whose
 * order is the only format. WriteTrack prints the session globals in a fixed order through a
 * SafeFileWriter and commits them. ReadTrack reads the same order back and bounds every count,
 * index and option against the loaded data set before it sizes or indexes an array. Pointer tables
 * for result names, flags and two runs of options keep the write loops and the read loops in one
 * order, so a value added to either function must be added to both.
 */
#include "session/track_file.hpp"

#include <climits>
#include <cstdio>
#include <limits>
#include <string>

#include "base/progress.hpp"
#include "base/safe_writer.hpp"
#include "session/data_file_reader.hpp"
#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "base/option_text.hpp"
#include "session/partition_views.hpp"

namespace {

// The result-file names of rows 3 to 19, in file order.
std::string* const kResultNames[] = {
    &whichEnvRese, &whichEnvScores, &whichEnvRank, &whichHier,   &whichCstRese,   &whichNRese,
    &whichPRese,   &whichRo,        &whichProbRo,  &whichScores, &whichProbN,     &whichReClus,
    &whichCstClus, &whichAOCScor,   &whichComplexity, &whichVelocity, &whichRoVelComplex};

// The flags among the 26 integers of rows 20 to 45 (rows 22 to 41).
int* const kResultFlags[] = {
    &hasEnvRese, &hasEnvScores, &hasEnvRank,  &hasHier,          &hasCstRese,    &hasNRese,
    &hasPRese,   &hasRo,        &hasProbRo,   &hasScores,        &hasProbN,      &hasReClus,
    &hasCstClus, &hasAOCScor,   &hasVegOrdiCorrel, &hasEnvOrdiCorrel, &hasComplexity, &hasVelocity,
    &hasRoVelComplex, &hasRoVelComplexPROB};

// An option and its text table; `first` is the option value of the table's
// entry 0 (1 for tables indexed by value - 1, 0 for tables indexed by value).
struct TrackedOption {
  int* value;
  const OptionTable* table;
  // With first 1 and a 5-entry table the values 1 to 5 are accepted; with first 0 the values 0 to
  // 4 are.
  int first;
};

// Rows 42 to 45 and 51 to 59.
const TrackedOption kOptionsRow42[] = {{&optEnvStruct, &optEnvStructInfo, 1},
                                       {&rese_opt, &rese_optInfo, 1},
                                       {&reseCstOpt, &rese_optInfo, 1},
                                       {&part, &partInfo, 1}};
const TrackedOption kOptionsRow51[] = {{&reseTypeOrd, &rese_typeInfo, 1},  {&reseTypeClus, &rese_typeInfo, 1},
                                       {&reseTypeEv, &rese_typeInfo, 1},   {&reseTypeRnd, &rese_typeInfo, 1},
                                       {&reseTypeERank, &rese_typeInfo, 1}, {&cohe, &coheInfo, 1},
                                       {&groupDissMeth, &groupDissMethInfo, 1}, {&empir_opt, &empir_optInfo, 1},
                                       {&keepRichness, &keepRichnessInfo, 0}};

constexpr char kIncompatible[] =
    "Formda file is compatible, but other files of the session are not compatible with this program version.";

// 0, or a value whose text the table holds.
int ReadOption(DataFileReader& f, const OptionTable& table, int first) {
  const int v = f.Int();
  // 0 always passes. Example: first 1 and a table of 3 entries: v = 3 gives 3 - 1 = 2, which is
  // within the table; v = 4 gives 3, which Fail refuses.
  if (v != 0 && (v < first || v - first >= table.size())) f.Fail();
  return v;
}

void ReadOptions(DataFileReader& f, const TrackedOption* options, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) *options[i].value = ReadOption(f, *options[i].table, options[i].first);
}

int ReadFlag(DataFileReader& f) { return f.Int(0, 1); }

void ReadInts(DataFileReader& f, int n, int* v, int lo, int hi) {
  for (int i = 0; i < n; ++i) v[i] = f.Int(lo, hi);
}

// The first rows of either kind of partition: their number, the slot in
// use, the names, the group counts (at most maxGroups) and the group labels.
void ReadPartitionHeads(DataFileReader& f, int& count, int& inUse, const OwnedMatrix<char>& names, int* groups,
                        int maxGroups, const OwnedArray3<char>& groupLabels) {
  // The slot in use is bounded by the number of slots, not by count, so it is accepted even when
  // no partition is stored.
  count = f.Int(0, kPartitionSlots);
  inUse = f.Int(0, kPartitionSlots - 1);
  for (int p = 0; p < count; ++p) SetLabel(names, p, f.Word(kPartitionNameLength));
  // The group counts are read before the labels because each partition's label row holds that many
  // words.
  ReadInts(f, count, groups, 0, maxGroups);
  for (int p = 0; p < count; ++p)
    for (int g = 0; g < groups[p]; ++g) SetLabel(groupLabels, p, g, f.Word(kGroupLabelLength));
}

// Rows 60 to 65: the community partitions.
void ReadCommunityPartitions(DataFileReader& f) {
  ReadPartitionHeads(f, nPart, whichPart, partLabel, nGroupsP, ncsm, grLabelP);
  // Each partition has a row with a group number for every community, and each number lies between
  // 1 and that partition's group count.
  for (int p = 0; p < nPart; ++p) ReadInts(f, ncsm, groupRelP[p], 1, nGroupsP[p]);
}

// Rows 67 to 71: the partitions of types (each groups the types of one
// hierarchy level, so its row has rcst[level - 1] values).
void ReadTypePartitions(DataFileReader& f) {
  ReadPartitionHeads(f, nPartCst, whichCstPart, partCstLabel, nGroupsCstP, tcst, grCstLabelP);
  for (int p = 0; p < nPartCst; ++p) {
    whichLevelGrCstP[p] = f.Int(1, nch);
    // This is checked before any membership is read: a partition of a level with rcst types cannot
    // have more groups than there are types.
    if (nGroupsCstP[p] > rcst[whichLevelGrCstP[p] - 1]) f.Fail();
  }
  // rcst must already hold the values read earlier in ReadTrack, because it sets the length of
  // each row here.
  for (int p = 0; p < nPartCst; ++p) ReadInts(f, rcst[whichLevelGrCstP[p] - 1], groupCstP[p], 1, nGroupsCstP[p]);
}

void PrintInts(SafeFileWriter& w, int n, const int* v) {
  for (int i = 0; i < n; ++i) w.Printf("%d ", v[i]);
  w.Printf("\n");
}

void PrintWords(SafeFileWriter& w, int n, char* const* words) {
  for (int i = 0; i < n; ++i) w.Printf("%s ", words[i]);
  w.Printf("\n");
}

}  // namespace

// Each value printed here is read back in the same position by ReadTrack.
void WriteTrack(char form) {
  HandleEventInfoWhere("WriteTrack");
  // The destination is replaced only at Commit, so an exception from any Printf leaves the old
  // track file as it was.
  SafeFileWriter w(volumeName + whichTrack);
  w.Printf("%s\n", whichFormda.c_str());
  w.Printf("%s\n", versionTrack);
  if (form != 0) {
    for (const std::string* name : kResultNames) w.Printf("%s\n", name->c_str());
    w.Printf("%d\n", isHierarchical);
    w.Printf("%d\n", traitBasedOpt);
    for (const int* flag : kResultFlags) w.Printf("%d\n", *flag);
    for (const TrackedOption& o : kOptionsRow42) w.Printf("%d\n", *o.value);
    PrintInts(w, nch, nchor);
    PrintInts(w, nch, rcst);
    PrintInts(w, nch, nGrPoly);
    w.Printf("%d\n", fuzzy);
    w.Printf("%f\n", static_cast<double>(fuzziness));
    for (const TrackedOption& o : kOptionsRow51) w.Printf("%d\n", *o.value);

    w.Printf("%d\n", nPart);
    w.Printf("%d\n", whichPart);
    PrintWords(w, nPart, partLabel);
    PrintInts(w, nPart, nGroupsP);
    for (int p = 0; p < nPart; ++p) PrintWords(w, nGroupsP[p], grLabelP[p]);
    for (int p = 0; p < nPart; ++p) PrintInts(w, ncsm, groupRelP[p]);
    w.Printf("%d %d \n", whichPartAOC, whichPartCstAOC);
    // Written before the type partitions because ReadTrack reads it there, although it stores it
    // only after PointCurrentPartitions.
    w.Printf("%d\n", whichLevelGrCST);

    w.Printf("%d\n", nPartCst);
    w.Printf("%d\n", whichCstPart);
    PrintWords(w, nPartCst, partCstLabel);
    PrintInts(w, nPartCst, nGroupsCstP);
    // With no type partitions, PrintInts of 0 values has already written an empty line. The extra
    // blank line only changes the layout, since only the order of values matters to the reader.
    if (nPartCst >= 1) {
      for (int p = 0; p < nPartCst; ++p) PrintWords(w, nGroupsCstP[p], grCstLabelP[p]);
      PrintInts(w, nPartCst, whichLevelGrCstP);
    } else {
      w.Printf("\n");
    }
    // The length of each row comes from its partition's level, written just above, and matches the
    // read in ReadTypePartitions.
    for (int p = 0; p < nPartCst; ++p) PrintInts(w, rcst[whichLevelGrCstP[p] - 1], groupCstP[p]);

    PrintInts(w, ncsm, relSelect);
    w.Printf("%d\n", doDistrib);
    for (int v : {adjacentRelOpt, whichLevelCst, poolCSTopt, clusMethPoolCSTs, SMWSize}) w.Printf("%d\n", v);
  }
  w.Commit();
}

int ReadTrack() {
  HandleEventInfoWhere("ReadTrack");
  DataFileReader f = OpenDataFile(whichTrack, volumeName);
  // Taken before the stamp is checked, so a file with another stamp still sets whichFormda.
  whichFormda = std::string(f.Word(kFileNameLength));
  const std::string stamp(f.Word(std::numeric_limits<std::size_t>::max()));
  if (stamp != versionTrack) {
    std::printf("\n\a%s%53s\n", kIncompatible, "");
    return 1;
  }
  // A short-form file ends after the stamp, and every option and partition keeps its current
  // value.
  if (f.OnlySpaceLeft()) return 1;

  for (std::string* name : kResultNames) *name = std::string(f.Word(kFileNameLength));
  isHierarchical = ReadFlag(f);
  traitBasedOpt = ReadOption(f, traitBasedOptInfo, 1);
  for (int* flag : kResultFlags) *flag = ReadFlag(f);
  ReadOptions(f, kOptionsRow42, std::size(kOptionsRow42));

  ReadInts(f, nch, nchor, 1, nch);
  // Read at this point because ReadTypePartitions checks its group counts against rcst and sizes
  // its rows with it.
  ReadInts(f, nch, rcst, 0, tcst);
  ReadInts(f, nch, nGrPoly, 0, tcst);
  fuzzy = ReadOption(f, fuzzyInfo, 0);
  fuzziness = f.Float();
  ReadOptions(f, kOptionsRow51, std::size(kOptionsRow51));

  ReadCommunityPartitions(f);
  whichPartAOC = f.Int(0, kPartitionSlots - 1);
  whichPartCstAOC = f.Int(0, kPartitionSlots - 1);
  // Kept in a local and stored only after PointCurrentPartitions, so the level left in
  // whichLevelGrCST is the one from the file.
  const int levelGrCst = f.Int(1, nch);
  ReadTypePartitions(f);
  PointCurrentPartitions();
  whichLevelGrCST = levelGrCst;  // the track keeps its own level of the PFT partition

  ReadInts(f, ncsm, relSelect, 0, 1);
  doDistrib = f.Int(0, 2);
  adjacentRelOpt = f.Int();
  whichLevelCst = f.Int(0, nch);
  poolCSTopt = ReadOption(f, poolCSToptInfo, 1);
  clusMethPoolCSTs = ReadOption(f, clusMethInfo, 0);
  SMWSize = f.Int(1, INT_MAX);
  // A value out of range ends the read through the reader, not through this return value.
  return 1;
}
