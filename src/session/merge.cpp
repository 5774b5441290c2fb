/*
 * Merges a second formatted-data file into the loaded session. MergeFormda opens the file and
 * reads it in file order into a Second holder through ReadTraits, ReadCommunityLabels, ReadOTUs,
 * ReadEcosystem and ReadSpecies. Each reader prints a message and returns 0 to refuse the merge,
 * and no session array changes until all five succeed; only dataName and envName are extended
 * during the reading. Join then builds the merged arrays, with the second OTUs and communities
 * placed after the first ones, and replaces the session arrays. Finally the phylogeny is dropped,
 * the data are checked and the merged file is written.
 */
#include "session/merge.hpp"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/console.hpp"
#include "base/progress.hpp"
#include "session/data_checks.hpp"
#include "session/data_file_reader.hpp"
#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/partition_views.hpp"

namespace {

// Community labels of the second session equal to a first label get this
// appended, when they are short enough.
constexpr char kSecondSuffix[] = "b";
// Longest duplicate label that can still take the suffix: a 9-character duplicate becomes 10
// characters, while a 10-character one refuses the merge.
constexpr std::size_t kMaxLabelBeforeSuffix = 9;
// Longest word read where the ecosystem block has either its version stamp or, in earlier files,
// its first label.
constexpr std::size_t kStampWordLength = 79;

// Adds a blank and `more` to `name`, keeping at most kDataNameLength characters.
void AppendName(std::string& name, const std::string& more) {
  name += ' ';
  name += more;
  if (name.size() > kDataNameLength) name.resize(kDataNameLength);
}

// Prints the message to the console and returns 0, so that a reader can refuse with a single
// `return Refuse(...)`.
int Refuse(const char* message) {
  std::fputs(message, out);
  return 0;
}

// A count of the second file, which must leave the merged count within int.
int SecondCount(DataFileReader& f, int lo, int firstCount) {
  const int n = f.Int(lo, INT_MAX);
  if (n > INT_MAX - firstCount) f.Fail();
  return n;
}

// The second data set, read before anything of the session changes.
struct Second {
  int communities = 0;
  int otus = 0;
  int species = 0;
  std::vector<std::string> communityLabels;  // already suffixed where needed
  std::vector<int> ncst;
  OwnedMatrix<float> B, W, E;
  std::vector<std::string> speciesNames;
  OwnedMatrix<char> speciesMarks;  // species x communities
  OwnedMatrix<char> otuMarks;      // OTUs x species
  std::string envFile;
  bool hasPhylogeny = false;
};

// Steps 3 to 6: the traits must be the loaded ones.
int ReadTraits(DataFileReader& f) {
  if (f.Int(1, INT_MAX) != nch) return Refuse("\nThe number of traits do not match.\n\n");
  for (int k = 0; k < nch; ++k)
    if (f.Word(kLabelLength) != std::string_view(chLabel[k]))
      return Refuse("\nLabels for traits do not match (or their order).\n\n");
  for (int k = 0; k < nch; ++k)
    if (f.Int(1, 4) != chtype[k]) return Refuse("\nTrait types do not match.\n\n");
  for (int k = 0; k < nch; ++k) f.Float();
  for (int k = 0; k < nch; ++k) f.Int(0, INT_MAX);
  return 1;
}

// Step 7: the community labels, a second label equal to a first one suffixed.
int ReadCommunityLabels(DataFileReader& f, Second& s) {
  s.communities = SecondCount(f, 1, ncsm);
  f.CheckFits(s.communities);
  // The set holds views of the rows of reLabel, which stays unchanged until Join, so the views
  // remain valid while the labels are read.
  std::unordered_set<std::string_view> firstLabels;
  firstLabels.reserve(static_cast<std::size_t>(ncsm));
  for (int c = 0; c < ncsm; ++c) firstLabels.insert(reLabel[c]);
  s.communityLabels.reserve(static_cast<std::size_t>(s.communities));
  for (int c = 0; c < s.communities; ++c) {
    std::string label(f.Word(kLabelLength));
    // A second label is compared only against the first session's labels. For example, "Plot1" in
    // both sessions becomes "Plot1b" in the merge.
    if (firstLabels.count(label)) {
      if (label.size() > kMaxLabelBeforeSuffix) {
        std::fputs("\b\nThere are releve labels in the second session that are identical to\n", out);
        std::fputs("labels in the first session. Change them (or reduce the second\n", out);
        std::fprintf(out, "session labels length to %d letters or digits) and try again.\n",
                     static_cast<int>(kMaxLabelBeforeSuffix));
        return 0;
      }
      label += kSecondSuffix;
    }
    s.communityLabels.push_back(std::move(label));
  }
  return 1;
}

// Steps 8 to 11: the OTU count, the counts per community, the code values,
// then B and W (stamped layouts) or code rows and W (coded layout).
int ReadOTUs(DataFileReader& f, Second& s) {
  s.otus = SecondCount(f, 1, tcst);
  f.CheckFits(s.otus, static_cast<std::int64_t>(nch) + s.communities);
  s.ncst.resize(static_cast<std::size_t>(s.communities));
  // Each community count must lie between 0 and the second file's OTU count.
  for (int& n : s.ncst) n = f.Int(0, s.otus);
  for (float code : ca_code) {
    // Each code value must equal the loaded one exactly. Because the test is written as !(a == b),
    // a NaN also refuses the merge.
    if (!(f.Float() == code)) return Refuse("\nTranslating values for cover-abundance scale codes do not match.\n\n");
  }
  s.B = OwnedMatrix<float>(s.otus, nch);
  s.W = OwnedMatrix<float>(s.otus, s.communities);
  // This word is either a layout stamp or, in the coded layout, the first OTU's row of trait
  // codes.
  const std::string first(f.Word(10 * static_cast<std::size_t>(nch) + 20));
  if (first == kFormdaStamp || first == kFormdaStamp2008) {
    for (int t = 0; t < s.otus; ++t)
      for (int k = 0; k < nch; ++k) s.B[t][k] = f.Float();
    for (int t = 0; t < s.otus; ++t)
      for (int c = 0; c < s.communities; ++c) s.W[t][c] = f.Float();
    return 1;
  }
  // In the coded layout each OTU has a row of codes followed by its W row. Row 0 reuses the word
  // already read.
  for (int t = 0; t < s.otus; ++t) {
    const std::string row = t == 0 ? first : std::string(f.Word(10 * static_cast<std::size_t>(nch) + 20));
    // The row needs two characters per trait: with nch = 3 it must hold at least 6.
    if (row.size() < 2 * static_cast<std::size_t>(nch)) f.Fail();
    for (int k = 0; k < nch; ++k) s.B[t][k] = static_cast<float>(CodePairValue(row[2 * k], row[2 * k + 1]));
    for (int c = 0; c < s.communities; ++c) s.W[t][c] = f.Float();
  }
  return 1;
}

// Steps 12 and 13: the ecosystem variables must be the loaded ones.
int ReadEcosystem(DataFileReader& f, Second& s) {
  // A count of 0 on both sides means there is no ecosystem block to read.
  if (f.Int(0, INT_MAX) != nenv) return Refuse("\nThe number of environmental variables do not match.\n\n");
  if (nenv == 0) return 1;
  f.CheckFits(nenv, s.communities);
  std::string word(f.Word(kStampWordLength));
  int k = 0;
  if (word == versionFormda) {
    const int kind = f.Int(1, 5);
    bool same = kind == optEnvVarType;
    // The read comes before `&& same` so that every type is consumed even after a mismatch.
    // Otherwise short-circuiting would skip the remaining reads.
    for (int v = 0; v < nenv; ++v) same = (f.Int(1, 4) == envVarType[v]) && same;
    if (!same) return Refuse("\nThe types of environmental variables do not match.\n\n");
  } else {
    // A file of an earlier version: no kind, no types; the word is the first label.
    if (word.size() > static_cast<std::size_t>(kLabelLength)) f.Fail();
    if (word != envLabel[0]) return Refuse("\nLabels for environmental variables do not match.\n\n");
    k = 1;
  }
  for (; k < nenv; ++k)
    if (f.Word(kLabelLength) != std::string_view(envLabel[k]))
      return Refuse("\nLabels for environmental variables do not match.\n\n");
  // The second ecosystem file's name is appended to envName here, before Join runs.
  s.envFile = f.Line(kDataNameLength, false, true);
  AppendName(envName, s.envFile);
  s.E = OwnedMatrix<float>(s.communities, nenv);
  // The file gives E variable by variable, but it is stored as communities by variables.
  for (int v = 0; v < nenv; ++v)
    for (int c = 0; c < s.communities; ++c) s.E[c][v] = f.Float();
  return 1;
}

// Steps 14 to 16: species names and maps, then the word after them. The
// flag of a phylogeny after the split-window row is only looked at.
int ReadSpecies(DataFileReader& f, Second& s) {
  s.species = SecondCount(f, 0, nSpp);
  if ((nSpp == 0) != (s.species == 0))
    return Refuse(
        "\nOne session has species names and the other not.\nBoth files must have or not have species names.\n\n");
  if (s.species > 0) {
    f.CheckFits(s.species, static_cast<std::int64_t>(s.communities) + s.otus);
    // The species-file name line is read and discarded.
    f.Line(kSpeciesFileNameLength, false, true);
    s.speciesNames.reserve(static_cast<std::size_t>(s.species));
    for (int p = 0; p < s.species; ++p) s.speciesNames.push_back(f.Line(kSpeciesNameLength, true, false));
    s.speciesMarks = OwnedMatrix<char>(s.species, s.communities);
    for (int p = 0; p < s.species; ++p)
      for (int c = 0; c < s.communities; ++c) s.speciesMarks[p][c] = f.ListedChar("0 1");
    s.otuMarks = OwnedMatrix<char>(s.otus, s.species);
    for (int t = 0; t < s.otus; ++t)
      for (int p = 0; p < s.species; ++p) s.otuMarks[t][p] = f.ListedChar("0 1");
  }
  // The short-circuit reads an integer only after the word "SMW". That first integer is skipped,
  // and the next one, when present, is the phylogeny flag.
  if (f.Word(SIZE_MAX) == "SMW" && f.TryInt()) {
    const std::optional<int> flag = f.TryInt();
    s.hasPhylogeny = flag && *flag != 0;
  }
  return 1;
}

// Steps 17 and 18: the merged arrays replace the loaded ones.
void Join(Second& s) {
  const int otus = tcst + s.otus;
  const int communities = ncsm + s.communities;

  // For example, with tcst 2, ncsm 3 and a second set of 1 OTU and 2 communities, W is 3 by 5, and
  // the second OTU fills row 2, columns 3 to 4.
  OwnedMatrix<float> B(otus, nch), W(otus, communities);
  for (int t = 0; t < tcst; ++t) {
    std::memcpy(B[t], csm_Float[t], sizeof(float) * static_cast<std::size_t>(nch));
    std::memcpy(W[t], cadat[t], sizeof(float) * static_cast<std::size_t>(ncsm));
  }
  for (int t = 0; t < s.otus; ++t) {
    std::memcpy(B[tcst + t], s.B[t], sizeof(float) * static_cast<std::size_t>(nch));
    std::memcpy(W[tcst + t] + ncsm, s.W[t], sizeof(float) * static_cast<std::size_t>(s.communities));
  }

  OwnedMatrix<char> labels = MakeLabels(communities, kLabelLength);
  for (int c = 0; c < ncsm; ++c) SetLabel(labels, c, reLabel[c]);
  for (int c = 0; c < s.communities; ++c) SetLabel(labels, ncsm + c, s.communityLabels[c]);

  OwnedVector<int> counts(communities);
  for (int c = 0; c < ncsm; ++c) counts[c] = ncst[c];
  for (int c = 0; c < s.communities; ++c) counts[ncsm + c] = s.ncst[c];

  if (nenv > 0) {
    OwnedMatrix<float> E(communities, nenv);
    for (int c = 0; c < ncsm; ++c) std::memcpy(E[c], env[c], sizeof(float) * static_cast<std::size_t>(nenv));
    for (int c = 0; c < s.communities; ++c)
      std::memcpy(E[ncsm + c], s.E[c], sizeof(float) * static_cast<std::size_t>(nenv));
    env = std::move(E);
  }

  // The marks are padded with '0', so each first species is absent from the second communities and
  // from the second OTUs, and the same holds the other way round.
  if (s.species > 0) {
    const int species = nSpp + s.species;
    OwnedMatrix<char> names = MakeLabels(species, kSpeciesNameLength);
    OwnedMatrix<char> speciesMarks(species, communities);
    OwnedMatrix<char> otuMarks(otus, species);
    for (int p = 0; p < nSpp; ++p) {
      SetLabel(names, p, spp[p]);
      std::memcpy(speciesMarks[p], sppRelMap[p], static_cast<std::size_t>(ncsm));
      std::memset(speciesMarks[p] + ncsm, '0', static_cast<std::size_t>(s.communities));
    }
    for (int p = 0; p < s.species; ++p) {
      SetLabel(names, nSpp + p, s.speciesNames[p]);
      std::memset(speciesMarks[nSpp + p], '0', static_cast<std::size_t>(ncsm));
      std::memcpy(speciesMarks[nSpp + p] + ncsm, s.speciesMarks[p], static_cast<std::size_t>(s.communities));
    }
    for (int t = 0; t < tcst; ++t) {
      std::memcpy(otuMarks[t], cstSppMap[t], static_cast<std::size_t>(nSpp));
      std::memset(otuMarks[t] + nSpp, '0', static_cast<std::size_t>(s.species));
    }
    for (int t = 0; t < s.otus; ++t) {
      std::memset(otuMarks[tcst + t], '0', static_cast<std::size_t>(nSpp));
      std::memcpy(otuMarks[tcst + t] + nSpp, s.otuMarks[t], static_cast<std::size_t>(s.species));
    }
    spp = std::move(names);
    sppRelMap = std::move(speciesMarks);
    cstSppMap = std::move(otuMarks);
  }

  // The partition slots are reallocated to the new sizes. PointCurrentPartitions must run after
  // this, because the old views point into the released arrays.
  dirtyOrig = 0;
  groupRelP = OwnedMatrix<int>(kPartitionSlots, communities);
  grLabelP = MakeLabelSlots(kPartitionSlots, communities, kGroupLabelLength);
  relSelect = OwnedVector<int>(communities);
  groupCstP = OwnedMatrix<int>(kPartitionSlots, otus);
  grCstLabelP = MakeLabelSlots(kPartitionSlots, otus, kGroupLabelLength);
  PointCurrentPartitions();
  partition_OTUs = OwnedVector<int>(otus);
  cstTrack = OwnedMatrix<int>(nch, otus);
  // The session arrays are replaced last. The counts are updated after them because every loop
  // above still needs the old tcst, ncsm and nSpp.
  reLabel = std::move(labels);
  ncst = std::move(counts);
  csm_Float = std::move(B);
  cadat = std::move(W);

  ncsm = communities;
  tcst = otus;
  nSpp += s.species;
}

}  // namespace

// Returns 1 after writing the merged file, or 0 when a reader refuses the merge.
int MergeFormda(const std::string& secondFile) {
  HandleEventInfoWhere("MergeFormda");
  Second s;
  {
    DataFileReader f = OpenDataFile(secondFile, volumeName);
    // The first line holds the second file's stored data name, which is skipped; dataName receives
    // secondFile itself instead.
    f.Line(kDataNameLength, false, true);
    AppendName(dataName, secondFile);
    // Short-circuiting keeps the reads in file order and stops at the first refusal.
    if (!ReadTraits(f) || !ReadCommunityLabels(f, s) || !ReadOTUs(f, s) || !ReadEcosystem(f, s) ||
        !ReadSpecies(f, s))
      return 0;
  }  // the second file is closed here

  Join(s);
  if (s.species > 0) {
    CheckSpeciesMerge();
    CheckCSTsSameSpecies();
  }
  if (hasPhylogeny || s.hasPhylogeny) {
    std::fputs("\nThe merged session has no phylogeny: the phylogenetic resemblances of one session do not cover "
               "the OTUs of the other.\n",
               out);
  }
  // The phylogeny of either session is always cleared, whether or not the message above was
  // printed.
  hasPhylogeny = false;
  phylogenyMatrixType = 0;
  nClados = 0;
  phylogenyRese.reset();
  phylogenyData.reset();
  phylogenyVarType.reset();

  // The merged data are checked first and then written to sessionName + "Formda.txt".
  CheckData(1);
  whichFormda = sessionName + formdaExt;
  WriteFormda(tcst, whichFormda, dataName, csm_Float, cadat);
  return 1;
}
