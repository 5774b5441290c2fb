/*
 * Runs the console dialogs over the stored partitions. PartitionDialog serves both the community
 * store and the PFT store; a Kind describes one store and binds its count, current index and names
 * by reference. Each change goes through Define, which fills one slot through SettingAnyGroups. It
 * then goes through Finish, which re-points the current views, clears the results that rest on
 * them and writes the track. The store checks run first so that every slot index below
 * kPartitionSlots can be used on the P arrays. IFGroupCstMembership edits the current PFT slot
 * directly, without the list.
 */
#include "ui/partition_dialogs.hpp"

#include <cstdio>
#include <string>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "session/globals.hpp"
#include "session/partition_views.hpp"
#include "session/track_file.hpp"
#include "ui/group_dialogs.hpp"
#include "ui/menu_header.hpp"

namespace {

// Maps an index outside 0..kPartitionSlots-1 to slot 0, so a current index of -1 shows the name in
// slot 0.
int Slot(int which) { return which >= 0 && which < kPartitionSlots ? which : 0; }

// Checks that every community array has at least kPartitionSlots rows; when not, the dialog
// returns without output.
bool CommunityStoreReady() {
  return nGroupsP.size() >= kPartitionSlots && partLabel.rows() >= kPartitionSlots &&
         groupRelP.rows() >= kPartitionSlots && grLabelP.extent1() >= kPartitionSlots;
}

bool TypeStoreReady() {
  return nGroupsCstP.size() >= kPartitionSlots && partCstLabel.rows() >= kPartitionSlots &&
         groupCstP.rows() >= kPartitionSlots && grCstLabelP.extent1() >= kPartitionSlots &&
         whichLevelGrCstP.size() >= kPartitionSlots;
}

// Types of the OTUs at a 1-based hierarchy level (0 for a level outside the
// hierarchy), never more than a partition row holds.
int TypesAt(int level) {
  // rcst holds the type counts per level, 0-based, so level 2 reads rcst[1]. The count is capped
  // at the columns of groupCstP; for example, 40 types with 30 columns give 30.
  if (level < 1 || level > rcst.size()) return 0;
  const int n = rcst[level - 1];
  return n < groupCstP.cols() ? n : groupCstP.cols();
}

// The label of group `group` (1-based) among n labels, "" outside them.
const char* GroupLabel(char* const* labels, int n, int group) {
  return labels && group >= 1 && group <= n ? labels[group - 1] : "";
}

// One kind of stored partition: the community partitions or the PFT ones.
struct Kind {
  // false for community partitions and true for PFT partitions. It selects the branches taken in
  // ShowPartition, Define and Finish.
  bool types;
  // References into the session counters, so the dialog updates nPart and whichPart, or nPartCst
  // and whichCstPart, in place.
  int& count;
  int& current;
  const OwnedMatrix<char>& names;
  // printf formats: available takes kPartitionSlots, while none and askName are printed as they
  // are.
  const char* available;
  const char* none;
  const char* askName;
};

void ShowLevel() { std::fprintf(out, "Hierarchical level: %d", whichLevelGrCST); }

void ShowPartition(const Kind& k) {
  if (!k.types) {
    // Groups are shown through the current views, grLabel and groupRel, not the slot arrays. A
    // null groupRel shows empty labels.
    std::fprintf(out, "\nCurrent partition: (%d)  %s\n", k.current + 1, k.names[Slot(k.current)]);
    std::fprintf(out, "%9s\t", "Communities: ");
    for (int c = 0; c < ncsm; ++c) std::fprintf(out, "%s\t", reLabel[c]);
    std::fprintf(out, "\n%9s\t", "Group: ");
    for (int c = 0; c < ncsm; ++c) std::fprintf(out, "%s\t", GroupLabel(grLabel, nGroups, groupRel ? groupRel[c] : 0));
  } else {
    std::fprintf(out, "Current partition: (%d)  %s\n", k.current + 1, k.names[Slot(k.current)]);
    ShowLevel();
    // The PFTs shown are those at whichLevelGrCST, numbered from 1.
    const int n = TypesAt(whichLevelGrCST);
    std::fprintf(out, "%9s\t", "PFTs: ");
    for (int t = 0; t < n; ++t) std::fprintf(out, "%d\t", t + 1);
    std::fprintf(out, "\n%9s\t", "Group: ");
    for (int t = 0; t < n; ++t) std::fprintf(out, "%s\t", GroupLabel(grCstLabel, nCstGroups, groupCst ? groupCst[t] : 0));
  }
  std::fputs("\n", out);
}

// Defines the partition of slot p; false (nothing changed) when a PFT
// partition is asked for a level without types.
bool Define(const Kind& k, int p) {
  if (!k.types) {
    SettingAnyGroups(ncsm, &nGroupsP[p], groupRelP[p], grLabelP[p], "communities");
    return true;
  }
  // The level starts at 1 and SettingWhichLevel may change it. Types are counted at the chosen
  // level before anything is written, so a level without types leaves the slot untouched.
  int level = 1;
  SettingWhichLevel(&level);
  const int n = TypesAt(level);
  if (n < 1) {
    std::fprintf(out, "\nNo PFTs at hierarchical level %d.\n", level);
    return false;
  }
  whichLevelGrCstP[p] = level;
  SettingAnyGroups(n, &nGroupsCstP[p], groupCstP[p], grCstLabelP[p], "CSTs");
  return true;
}

// Re-points the current partitions, clears the results that rest on them and
// saves the track.
void Finish(const Kind& k) {
  // The views are re-pointed first, so they follow the new slot before the track is written.
  PointCurrentPartitions();
  hasAOCScor = 0;
  // hasAOCScor is cleared for both kinds. Only a community change with cohe 3 or 7 also clears
  // hasRo, hasProbRo and cohe.
  if (!k.types && (cohe == 3 || cohe == 7)) {
    hasRo = 0;
    hasProbRo = 0;
    cohe = 0;
  }
  WriteTrack(1);
}

void PartitionDialog(const Kind& k) {
  // choice starts at 'n', so an empty store falls through to creating the first partition.
  int choice = 'n';
  // Lets x write the track only when s changed the current partition.
  const int remembered = k.current;
  if (k.count == 0) {
    std::fputs(k.none, out);
  } else {
    for (;;) {
      std::fprintf(out, k.available, kPartitionSlots);
      for (int p = 0; p < k.count; ++p) std::fprintf(out, "\t(%d)  %s\n", p + 1, k.names[p]);
      std::fprintf(out, "Current partition: (%d)  %s\n", k.current + 1, k.names[Slot(k.current)]);
      if (k.types) ShowLevel();
      std::fputs("\nOptions:\n", out);
      std::fputs("   s  select another partition\n", out);
      std::fputs("   r  see this partition\n", out);
      std::fputs("   m  modify this partition\n", out);
      if (k.count < kPartitionSlots) std::fputs("   n  create new\n", out);
      std::fputs("   x  keep unchanged and exit\n", out);
      std::fputs("Type option: ", out);
      choice = ReadCharIn("s r m n x");
      if (choice == 'r') {
        ShowPartition(k);
      } else if (choice == 's') {
        std::fputs("Enter partition number: ", out);
        // Selection changes the current index at once and re-points the views. The track is
        // written only when the dialog later ends through x or m.
        k.current = ReadIntIn("%d\n", "-", 1, k.count) - 1;
        PointCurrentPartitions();
      } else if (choice != 'n' || k.count < kPartitionSlots) {
        break;
      }
    }
  }
  if (choice == 'x') {
    if (k.current != remembered) Finish(k);
    return;
  }
  if (choice == 'm') {
    if (Define(k, Slot(k.current))) Finish(k);
    return;
  }
  // A new partition in the first free slot, made current.
  std::fputs(k.askName, out);
  FlushConsole();
  std::string name;
  // The name is read before the slot is defined. It is echoed to the macro file when EchoToMacro
  // is on.
  freadck(*in, "%s", &name, "input");
  if (EchoToMacro()) std::fprintf(outm, "%s\n", name.c_str());
  // The new slot is index count; for example, with 2 partitions it is slot 2, shown as (3).
  // current moves there first because Finish re-points the views by it, and it is restored if
  // Define fails.
  const int p = k.count;
  const int previous = k.current;
  k.current = p;
  if (!Define(k, p)) {
    k.current = previous;
    return;
  }
  // The label and the count change only after a successful Define, so a failed PFT level leaves
  // the store as it was.
  SetLabel(k.names, p, name);
  ++k.count;
  Finish(k);
}

}  // namespace

void IFGroupMembership() {
  if (!CommunityStoreReady()) return;
  PartitionDialog(Kind{false, nPart, whichPart, partLabel,
                       "\nReleve partitions available (maximum allowed = %d):\n",
                       "\nThere is no communities partition specified\n", "Enter name for new partition: "});
}

void IFGroupCstMembershipNEW() {
  if (!TypeStoreReady()) return;
  PartitionDialog(Kind{true, nPartCst, whichCstPart, partCstLabel,
                       "\nPFT partitions available (maximum allowed = %d):\n",
                       "\nThere is no PFT partition specified.\n", "Enter name for new PFT partition: "});
}

void IFGroupCstMembership() {
  if (!TypeStoreReady()) return;
  // The current PFT slot, mapped to 0 when out of range.
  const int p = Slot(whichCstPart);
  // The display and the y/n question are skipped while a macro replays or with fewer than two
  // groups. In that case the partition is redefined without asking.
  if (!runMacro && nCstGroups >= 2) {
    Menu("Current partition:");
    ShowLevel();
    const int n = TypesAt(whichLevelGrCST);
    std::fprintf(out, "\n%7s\t", "PFTs: ");
    for (int t = 0; t < n; ++t) std::fprintf(out, "%d\t", t + 1);
    std::fprintf(out, "\n%7s\t", "Group: ");
    for (int t = 0; t < n; ++t) std::fprintf(out, "%s\t", GroupLabel(grCstLabel, nCstGroups, groupCst ? groupCst[t] : 0));
    std::fputs("\nModify? y/n ", out);
    FlushConsole();
    if (ScanChar(StandardInput(), "y n", nullptr) != 'y') return;
  }
  int level = 1;
  SettingWhichLevel(&level);
  const int n = TypesAt(level);
  if (n < 1) {
    std::fprintf(out, "\nNo PFTs at hierarchical level %d.\n", level);
    return;
  }
  // Unlike Finish, this path leaves the community results alone and clears only hasAOCScor.
  hasAOCScor = 0;
  whichLevelGrCstP[p] = level;
  SettingAnyGroups(n, &nGroupsCstP[p], groupCstP[p], grCstLabelP[p], "CSTs");
  PointCurrentPartitions();
  WriteTrack(1);
}
