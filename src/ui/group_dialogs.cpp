/*
 * Builds one partition of n objects into g labelled groups from console answers. SettingAnyGroups
 * first sets whichObj, asks for the group count and asks for the labels through AskLabels. It then
 * takes the memberships from the cluster record through GetPartition, or from typed input. The
 * typed input is either a label per object (MembershipsByLabels) or a count per group for objects
 * already ordered by group (MembershipsByCounts), and each is repeated until it returns true.
 * Labels go into rows that the caller provides, cut to kGroupLabelLength characters.
 */
#include "ui/group_dialogs.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "groups/analysis_questions.hpp"
#include "groups/partition_record.hpp"
#include "session/globals.hpp"
#include "ui/menu_header.hpp"

namespace {

// The size kGroupLabelLength + 1 cuts longer text and always ends the row with a terminator, so
// each row needs room for kGroupLabelLength + 1 characters.
void StoreLabel(char* row, const std::string& text) {
  std::snprintf(row, kGroupLabelLength + 1, "%s", text.c_str());
}

// Compares each pair once, so the cost grows with the square of the label count; an empty list or
// a single label counts as all differing.
bool AllDiffer(const std::vector<std::string>& labels) {
  for (std::size_t i = 0; i < labels.size(); ++i)
    for (std::size_t j = i + 1; j < labels.size(); ++j)
      if (labels[i] == labels[j]) return false;
  return true;
}

void AskLabels(int g, char** labels) {
  std::fputs("\nLabels for groups: \n", out);
  std::fputs("   1  given by default \n", out);
  std::fputs("   2  specify new labels \n", out);
  if (AskOptionNumber("1 2") == 1) {
    // Default labels are the group numbers written as text, "1" to "g", stored under the same
    // length limit as typed ones.
    for (int k = 0; k < g; ++k) std::snprintf(labels[k], kGroupLabelLength + 1, "%s", std::to_string(k + 1).c_str());
    return;
  }
  std::vector<std::string> typed(static_cast<std::size_t>(g));
  for (;;) {
    std::fprintf(out, "\nEnter labels (max. %d alphanumeric characters):\n", kGroupLabelLength);
    // A read result other than 1 shows the prompt for the whole list again; duplicates are checked
    // only after a successful read.
    if (ReadLongInput(g, kGroupLabelLength, typed.data(), "group labels") != 1) continue;
    if (AllDiffer(typed)) break;
    std::fputs("\nError!! Group labels must differ. Enter again. \n", stderr);
  }
  for (int k = 0; k < g; ++k) StoreLabel(labels[k], typed[static_cast<std::size_t>(k)]);
}

// The group named by each typed label; false after the message when some
// label is unknown or some group gets no object.
bool MembershipsByLabels(int n, int g, int* memberships, char** labels, const char* kind) {
  std::fprintf(out, "\nEnter group membership (label) for %s:", kind);
  std::fprintf(out, "\n%s:\t", kind);
  for (int i = 0; i < n; ++i) {
    // Column headers show the row labels for communities that have them, and the 1-based object
    // number otherwise.
    if (whichObj == 'r' && reLabel.get() && i < reLabel.rows()) std::fprintf(out, "%s\t", reLabel[i]);
    else std::fprintf(out, "%d\t", i + 1);
  }
  std::fputs("\n", out);
  std::vector<std::string> typed(static_cast<std::size_t>(n));
  ReadLongInput(n, kGroupLabelLength, typed.data(), "Groups");
  std::vector<int> members(static_cast<std::size_t>(g), 0);
  for (int i = 0; i < n; ++i) {
    // found holds the 1-based group number of the first matching label, with 0 for no match; a
    // nonzero value also ends the inner loop.
    int found = 0;
    for (int k = 0; k < g && !found; ++k)
      if (typed[static_cast<std::size_t>(i)] == labels[k]) found = k + 1;
    if (!found) {
      std::fputs("\nError!! Enter again. \n", stderr);
      return false;
    }
    memberships[i] = found;
    // Per-group tallies let the check below refuse a partition in which some group received no
    // object.
    ++members[static_cast<std::size_t>(found - 1)];
  }
  for (int k = 0; k < g; ++k) {
    if (members[static_cast<std::size_t>(k)] == 0) {
      std::fprintf(stderr, "\nError!! Group %s has no %s. Enter again. \n", labels[k], kind);
      return false;
    }
  }
  return true;
}

// Counts per group in order; false after the message when they do not add up.
bool MembershipsByCounts(int n, int g, int* memberships, char** labels, const char* kind) {
  std::fprintf(out, "\nEnter number of %s per group:", kind);
  std::fputs("\nGroups:            ", out);
  for (int k = 0; k < g; ++k) std::fprintf(out, "%-3s ", labels[k]);
  std::fprintf(out, "\nNumber of %s: ", kind);
  std::vector<int> counts(static_cast<std::size_t>(g));
  // The sum is kept in 64 bits because g counts of up to n each could overflow int.
  std::int64_t sum = 0;
  for (int k = 0; k < g; ++k) {
    counts[static_cast<std::size_t>(k)] = ReadIntIn("%-3d ", "-", 1, n);
    sum += counts[static_cast<std::size_t>(k)];
  }
  if (EchoToMacro()) std::fputs("\n", outm);
  if (sum != n) {
    std::fputs("\nError!! Reenter!!\n", out);
    return false;
  }
  // Counts fill the objects in order: with n 6 and counts 2, 1, 3 the memberships become 1 1 2 3 3
  // 3.
  int i = 0;
  for (int k = 0; k < g; ++k)
    for (int c = 0; c < counts[static_cast<std::size_t>(k)]; ++c) memberships[i++] = k + 1;
  return true;
}

}  // namespace

void GetPartition(int n, int g, int* partition, char objectType) {
  // 'r' selects the communities' record whichReClus, and any other character selects whichCstClus;
  // the overload does the cutting.
  GetPartition(n, g, partition, objectType == 'r' ? whichReClus : whichCstClus);
}

void SettingAnyGroups(int n, int* nGroupsOut, int* memberships, char** labels, const char* kind) {
  // Only the exact kind "communities" selects row objects; whichObj is set even when n < 1 returns
  // early.
  const bool communities = std::strcmp(kind, "communities") == 0;
  whichObj = communities ? 'r' : 'c';
  if (n < 1) {
    *nGroupsOut = 0;
    return;
  }
  Menu("SET GROUP PARTITION");
  std::fprintf(out, "Specify the number of groups of %s: ", kind);
  const int g = ReadIntIn("%d\n", "-", 1, n);
  *nGroupsOut = g;
  AskLabels(g, labels);
  // The cluster-record route is offered only when the record flag of this object kind equals 1.
  if ((communities && hasReClus == 1) || (!communities && hasCstClus == 1)) {
    std::fputs("\nGet partition from: \n", out);
    std::fputs("   1  keyboard or file \n", out);
    std::fputs("   2  cluster analysis record \n", out);
    if (AskOptionNumber("1 2") == 2) {
      GetPartition(n, g, memberships, static_cast<char>(whichObj));
      return;
    }
  }
  std::fprintf(out, "Are the %s ordered by groups? y/n ", kind);
  // Objects in arbitrary order need a label each; ordered ones are described by the run length of
  // each group.
  if (ReadCharIn("y n") == 'n') {
    while (!MembershipsByLabels(n, g, memberships, labels, kind)) {
    }
  } else {
    while (!MembershipsByCounts(n, g, memberships, labels, kind)) {
    }
  }
}

int SettingWhichLevel(int* level) { return SettingWhichLevel(level, nch, poolCSTopt, isHierarchical); }
