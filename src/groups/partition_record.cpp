/*
 * Reads the fusion lines of a cluster record file and replays them on labels that start with one
 * group per object, stopping once the objects form g groups. RenumberObjectLabels then relabels
 * the groups, and the count it returns must equal g. A record file that cannot be opened, or whose
 * content is out of range, ends in a RecoveryError.
 */
#include "groups/partition_record.hpp"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "base/file_access.hpp"
#include "base/recovery.hpp"
#include "groups/fusion_records.hpp"

namespace {

// Prints the file name, rings the bell and throws the end-of-file recovery code, so every kind of
// corrupt record ends at the same recovery point.
[[noreturn]] void CorruptRecord(const std::string& name) {
  std::fprintf(stderr, "\nfile %s ", name.c_str());
  Bell();
  throw RecoveryError(kRecoverEndOfFile);
}

}  // namespace

void GetPartition(int n, int g, int* partition, const std::string& name) {
  if (g < 1 || g > n)
    throw std::invalid_argument("GetPartition: " + std::to_string(g) + " groups asked of " + std::to_string(n) +
                                " objects");
  // Each object starts in a group of its own (labels 1..n). With g == n the file is still opened
  // but no line is read.
  for (int i = 0; i < n; ++i) partition[i] = i + 1;
  std::optional<InputStream> file = OpenInputFile(name);
  if (!file) throw RecoveryError(kRecoverFailToOpen);
  if (n >= 2 && g < n) {
    std::vector<int> members(static_cast<std::size_t>(n));
    int groups = n;
    // A record holds at most n - 1 fusions. A line lowers the group count only when ApplyFusion
    // returns true, and the loop stops as soon as g groups remain.
    for (int line = 0; line < n - 1 && groups != g; ++line) {
      // Each level is read so the next numbers are parsed in step, but its value is not used.
      double level;  // not used; read in double so that no level beyond single precision fails
      int count;
      freadck(*file, "%lf", &level);
      freadck(*file, "%d", &count);
      if (count < 0 || count > n) CorruptRecord(file->Name());
      for (int k = 0; k < count; ++k) {
        freadck(*file, "%d", &members[k]);
        if (members[k] < 1 || members[k] > n) CorruptRecord(file->Name());
      }
      if (ApplyFusion(count, members.data(), partition)) --groups;
    }
  }
  // The file is closed before the final check, so that error names the path that was asked for.
  file.reset();
  if (RenumberObjectLabels(n, partition) != g) CorruptRecord(name);
}
