/*
 * Derives this session's formatted data from another session's data through a fixed dialogue.
 * Derive loads the other session's data and, when its track file holds anything, that session's
 * partitions and cluster record. It then asks in turn which traits, OTUs or populations,
 * communities and environmental variables to keep, and whether to trim or pool. The answers are
 * gathered into one DerivationPlan, and ApplyDerivation acts on it only after every question is
 * answered. The community options that pool or pair communities first fill the session's current
 * group partition through the group dialogs, then copy that partition into the plan.
 */
#include "ui/derivation_dialog.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "base/scoped_value.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/input_stream.hpp"
#include "base/progress.hpp"
#include "session/derivation.hpp"
#include "session/formatted_data.hpp"
#include "session/globals.hpp"
#include "session/partition_views.hpp"
#include "session/track_file.hpp"
#include "ui/group_dialogs.hpp"
#include "ui/menu_header.hpp"

std::string tempSession;

namespace {

constexpr char kBackspace = '\b';

int AskKeepOrModify(const char* title) {
  std::fputs(title, out);
  std::fputs("   1  keep the same \n", out);
  std::fputs("   2  modify \n", out);
  return AskOption("1 2");
}

void Separator() { std::fprintf(out, "%s\n", lineL); }

// The identity list 0..n-1, used as the "keep the same" answer; a count of zero or less gives an
// empty list rather than a negative-sized vector.
std::vector<int> AllOf(int n) {
  std::vector<int> v(static_cast<std::size_t>(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i;
  return v;
}

// The positions (0-based) of k typed labels among n labels, each the first
// match; an unknown or repeated label prints `error` and asks again.
std::vector<int> AskByLabels(int k, int n, char** labels, const char* name, const char* error) {
  std::vector<std::string> typed(static_cast<std::size_t>(k));
  for (;;) {
    ReadLongInput(k, kLabelLength, typed.data(), name);
    std::vector<int> picked;
    std::vector<char> seen(static_cast<std::size_t>(n), 0);
    for (const std::string& t : typed) {
      int found = -1;
      for (int i = 0; i < n && found < 0; ++i)
        if (t == labels[i]) found = i;
      // Leaving the loop early leaves picked shorter than k, which is how both faults reach the
      // size check below. For example, with labels {"a","b","c"} and typed {"b","b"}, the second
      // "b" is already seen, so picked holds one index, not two, and the whole set is asked again.
      if (found < 0 || seen[static_cast<std::size_t>(found)]) break;
      seen[static_cast<std::size_t>(found)] = 1;
      picked.push_back(found);
    }
    if (static_cast<int>(picked.size()) == k) return picked;
    std::fputs(error, out);
  }
}

std::vector<int> AskKeptTraits() {
  // Keeping returns all nch traits in file order; modifying asks a count from 1 to nch, then that
  // many distinct trait labels.
  if (AskKeepOrModify("Traits:\n") == 1) return AllOf(nch);
  std::fputs("Enter new number of traits: ", out);
  const int k = ReadIntIn("%d\n", "-", 1, nch);
  std::fputs("Identify the traits by their labels: \n", out);
  return AskByLabels(k, nch, chLabel, "traits", "\nError!! Enter again. \n");
}

// The texts in which the derivation of coded data differs.
struct OTUTexts {
  const char* count;
  const char* identify;
  const char* name;
};
constexpr OTUTexts kOTUTexts{"Enter new number of OTUs:   ", "Identify the OTUs by their position on file: \n", "OTUs"};
constexpr OTUTexts kPopulationTexts{"Enter new number of populations:   ",
                                    "Identify the population by their position on file: \n", "populations"};

std::vector<int> AskOTUs(const OTUTexts& texts) {
  Separator();
  // Both texts share the "Populations:" heading; only the count, identify and name strings differ.
  // Positions are typed 1-based and stored 0-based. With tcst 5, typing 3 then 1 gives {2, 0}. A
  // 0, a 6 or a repeated position stops the scan and asks for the whole list again.
  if (AskKeepOrModify("Populations:\n") == 1) return AllOf(tcst);
  std::fputs(texts.count, out);
  const int k = ReadIntIn("%d\n", "-", 1, tcst);
  std::fputs(texts.identify, out);
  std::vector<int> typed(static_cast<std::size_t>(k));
  for (;;) {
    ReadLongInput(k, typed.data(), texts.name, nullptr);
    std::vector<int> picked;
    std::vector<char> seen(static_cast<std::size_t>(tcst), 0);
    for (int p : typed) {
      if (p < 1 || p > tcst || seen[static_cast<std::size_t>(p - 1)]) break;
      seen[static_cast<std::size_t>(p - 1)] = 1;
      picked.push_back(p - 1);
    }
    if (static_cast<int>(picked.size()) == k) return picked;
    std::fputs("Error!! Enter again. \n", out);
  }
}

// Prints a backspace before the refusal text, then the separator, before the menu is shown again.
void Refusal(const char* text) {
  std::fprintf(out, "%c%s\n", kBackspace, text);
  Separator();
}

// Step 4: the community menu until an option is taken.
CommunityChange AskCommunityOption() {
  Separator();
  for (;;) {
    std::fputs("Communities:\n", out);
    std::fputs("   1  keep the same \n", out);
    std::fputs("   2  modify \n", out);
    std::fputs("   3  pool according to groups \n", out);
    std::fputs("   4  compute change between communities\n", out);
    std::fputs("   5  pool for split moving-window edge detection (spatial or temporal series)\n", out);
    const int option = AskOption("1 2 3 4 5");
    // The qualitative-variable warning is printed before the parity check, so an odd community
    // count shows the warning and then the refusal.
    if (option == 4) {
      if (temEnvQual) {
        std::fprintf(out, "%c\nWarning! Change in environmental variables that are qualitative\n", kBackspace);
        std::fputs("will result in a binary variable: 1 if there is change, 0 if there is not.\n", out);
      }
      if (ncsm % 2 != 0) {
        Refusal("\nThis option is not possible, for the number of communities must be even.");
        continue;
      }
    }
    // Pooling averages the environmental variables. Binary ones are pooled with a warning, but
    // qualitative ones refuse both option 3 and option 5.
    if (option == 3 || option == 5) {
      if (temEnvBin)
        std::fprintf(out, "%c\nWarning! Binary environmental variables will be averaged, and therefore will become "
                          "quantitative.\n", kBackspace);
      if (temEnvQual) {
        Refusal("\nThis option not allowed with this data: pooling environmental variables that are qualitative is "
                "not possible.");
        continue;
      }
    }
    // A split moving window needs two communities at least; with ncsm 1 option 5 is refused before
    // the window size is asked.
    if (option == 5 && ncsm < 2) {
      Refusal("\nThis option is not possible, for the number of communities must be at least 2.");
      continue;
    }
    // The typed menu number is cast as it stands to CommunityChange.
    return static_cast<CommunityChange>(option);
  }
}

// Copies the partition just filled by a group dialog into the plan: the group count, the group of
// each of the n communities, and each group label as a string.
void CopyCurrentPartition(DerivationPlan& plan, int n) {
  plan.nGroups = nGroups;
  plan.groupOf.assign(groupRel, groupRel + n);
  plan.groupLabels.clear();
  for (int g = 0; g < nGroups; ++g) plan.groupLabels.emplace_back(grLabel[g]);
}

// Makes partition 0 current (whichPart 0, then PointCurrentPartitions) before a group dialog fills
// nGroups, groupRel and grLabel, which CopyCurrentPartition then reads.
void SelectFirstPartition() {
  whichPart = 0;
  PointCurrentPartitions();
}

void AskCommunities(DerivationPlan& plan) {
  plan.option = AskCommunityOption();
  // All communities are the default; only the select option replaces the list, while pooling,
  // change and window keep every community and add a partition or a window size.
  plan.communities = AllOf(ncsm);
  switch (plan.option) {
    case CommunityChange::kSelect: {
      std::fputs("Enter new number of communities:    ", out);
      const int k = ReadIntIn("%d\n", "-", 1, ncsm);
      std::fputs("Identify the communities by their labels: \n", out);
      plan.communities = AskByLabels(k, ncsm, reLabel, "communities", "Error!! Enter again. \n");
      break;
    }
    case CommunityChange::kPool:
      SelectFirstPartition();
      SettingAnyGroups(ncsm, &nGroups, groupRel, grLabel, "communities");
      CopyCurrentPartition(plan, ncsm);
      break;
    case CommunityChange::kChange:
      std::fputs("\nTo compute change each vegetation unit must have two communities.\n", out);
      std::fputs("A formda file will be created with the vegetation units.\n", out);
      std::fputs("The new communities will contain differences between the 2nd and\n1st communities in each unit.\n",
                 out);
      if (nenv > 0)
        std::fputs("\nThe new communities will contain changes in the environmental variables as well.\n", out);
      std::fputs("The user will inform how communities are ordered, but 2nd communities must\nallways come after 1st "
                 "ones.\n", out);
      SelectFirstPartition();
      SettingNewReleves(ncsm, &nGroups, groupRel, grLabel);
      CopyCurrentPartition(plan, ncsm);
      break;
    case CommunityChange::kWindow: {
      std::fputs("\nThe community set must conform a spatial or temporal series\n (see Harnet & Pelloway 1987, "
                 "Ecology v.68).\n", out);
      std::fputs("A formda file will be created by pooling communities according to\n the selected split "
                 "moving-window size.\n", out);
      for (;;) {
        // The size must be even and from 1 to ncsm, and only its half is stored. Size 6 gives
        // windowHalf 3, while size 5 prints the refusal and asks again.
        std::fputs("\nEnter the size of the split moving-window (must be even): ", out);
        const int size = ReadIntIn("%d\n", "-", 1, ncsm);
        if (size % 2 == 0) {
          plan.windowHalf = size / 2;
          break;
        }
        std::fprintf(out, "%c\nEnter again. Must be even.", kBackspace);
      }
      break;
    }
    default: break;
  }
}

std::vector<int> AskVariables() {
  // With no environmental variables nothing is asked and the plan keeps none.
  if (nenv <= 0) return {};
  Separator();
  if (AskKeepOrModify("Environmental variables:\n") == 1) return AllOf(nenv);
  std::fputs("Enter new number of environmental variables: ", out);
  const int k = ReadIntIn("%d\n", "-", 1, nenv);
  std::fputs("Identify the variables by their labels: \n", out);
  return AskByLabels(k, nenv, envLabel, "environmental variables", "Error!! Enter again. \n");
}

// Step 1's track: the other session's partitions and cluster record.
void ReadOtherTrack() {
  // The other session's track is found under volumeName + tempSession + trackExt.
  const std::string otherTrack = tempSession + trackExt;
  const std::string path = volumeName + otherTrack;
  bool notRegular = false;
  std::FILE* fp = OpenRegularFile(path, &notRegular);
  if (!fp) {
    // No track: the other session has no partitions. A FIFO would wait for
    // a writer for ever; it is named as an input file that is not read.
    if (notRegular) ReportNotRegular(path);
    return;
  }
  char word[2];
  // Only whether the file holds one non-blank character is checked. An empty or all-blank track is
  // treated like a missing one and nothing is read.
  const bool hasWord = std::fscanf(fp, "%1s", word) == 1;
  std::fclose(fp);
  if (!hasWord) return;
  // ReadTrack reads whichTrack and sets whichFormda: both are this
  // session's again however the reading ends.
  const ScopedValue ownTrack(whichTrack, otherTrack);
  const ScopedValue ownFormda(whichFormda);
  ReadTrack();
}

// Both derivations: the other session's data loaded (numbers or codes),
// the answers gathered into a plan, the plan applied.
void Derive(bool coded) {
  if (coded) OpenFormda_OLD(1);
  else OpenFormda(1);
  ClearLine();
  // The name of the loaded file is taken before the track is read, and becomes the plan's source.
  const std::string source = whichFormda;
  ReadOtherTrack();
  Menu("GETTING DATA FROM ANOTHER SESSION");
  DerivationPlan plan;
  plan.coded = coded;
  plan.sourceFormda = source;
  plan.targetFormda = sessionName + formdaExt;
  // The questions come in a fixed order: traits, OTUs or populations, communities, variables, then
  // trim. The plan is applied only after all of them.
  plan.traits = AskKeptTraits();
  plan.otus = AskOTUs(coded ? kPopulationTexts : kOTUTexts);
  AskCommunities(plan);
  plan.variables = AskVariables();
  // Coded data asks to pool identical populations through ReadCharIn. Numeric data asks to trim
  // absent OTUs by flushing the console and scanning standard input directly.
  if (coded) {
    std::fputs("Pool identical populations for the traits? y/n ", out);
    plan.trim = ReadCharIn("y n") == 'y';
  } else {
    std::fputs("Trim OTUs absent in all communities? y/n ", out);
    FlushConsole();
    plan.trim = ScanChar(StandardInput(), "y n", nullptr) == 'y';
  }
  ApplyDerivation(plan);
}

}  // namespace

void PickSomeFormda() { Derive(false); }

void PickSomeFormda_OLD() { Derive(true); }

void SettingNewReleves(int n, int* nUnits, int* unitOf, char** labels) {
  // Integer halving: n 5 gives 2 units, and the fifth community is left in unit 0 by the clearing
  // loop below.
  const int units = n / 2;
  *nUnits = units;
  std::fputs("\nLabels for new communities: \n", out);
  std::fputs("   1  given by default \n", out);
  std::fputs("   2  specify new labels \n", out);
  // Default labels are the unit numbers as text, "1", "2" and so on; typed labels are asked again
  // until the answer to the check is 'n' no longer.
  if (AskOption("1 2") == 1) {
    for (int u = 0; u < units; ++u) std::snprintf(labels[u], kGroupLabelLength + 1, "%s", std::to_string(u + 1).c_str());
  } else {
    for (;;) {
      std::fputs("\nEnter labels (max. 4 alphanumeric characters):\n", out);
      for (int u = 0; u < units; ++u) std::fprintf(out, "%2d ", u + 1);
      std::fputs("\n", out);
      std::string word;
      for (int u = 0; u < units; ++u) {
        // One word per unit; only its first 4 bytes are kept, cut between letters.
        ReadStringIn("%s ", word);
        std::snprintf(labels[u], kGroupLabelLength + 1, "%s", std::string(CutAtCharacter(word, kGroupLabelLength)).c_str());
      }
      // When input is echoed to a macro, the typed label words are closed with a newline in the
      // macro output.
      if (EchoToMacro()) std::fputs("\n", outm);
      std::fputs("Are these correct? y/n ", out);
      if (ReadCharIn("y n") != 'n') break;
    }
  }
  std::fputs("\nOrder of the communities in the formda file: \n", out);
  std::fputs("   1  all 2nd communities are after all 1st communities, in the same order \n", out);
  std::fputs("   2  each 2nd community follows the corresponding 1st community \n", out);
  const int order = AskOption("1 2");
  // Every community starts in unit 0, then the two members of each unit get its 1-based number.
  // With n 6 (3 units), order 1 gives {1,2,3,1,2,3} and order 2 gives {1,1,2,2,3,3}.
  for (int c = 0; c < n; ++c) unitOf[c] = 0;
  for (int k = 0; k < units; ++k) {
    if (order == 1) {
      unitOf[k] = k + 1;
      unitOf[units + k] = k + 1;
    } else {
      unitOf[2 * k] = k + 1;
      unitOf[2 * k + 1] = k + 1;
    }
  }
}
