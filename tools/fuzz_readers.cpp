// The kept readers that take their counts from a file, run on one file for
// tools/fuzz.py (target "readers"), through the entry points their unit
// tests use:
//
//   fuzz_readers rda            the redundancy analysis: its answers (the
//                               data file's name first) on stdin
//   fuzz_readers partition F    F as a cluster record file of 5 objects,
//                               cut into 1 to 5 groups
//   fuzz_readers hierarchy F    F as a hierarchy-tables file: 2 levels of 4
//                               communities, at most 50 rows each
//
// Status 0 when the reader returned, 1 when it ended at the recovery point
// (a refused file is such an end), 2 for a usage error.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "functional/hierarchy_tables.hpp"
#include "groups/partition_record.hpp"
#include "ui/rda.hpp"
#include "ui/recovery_point.hpp"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string reader = argv[1];
  const std::string file = argc > 2 ? argv[2] : "";
  std::optional<int> code;
  if (reader == "rda") {
    code = RecoveryCodeOf([] { rda(); });
  } else if (reader == "partition" && !file.empty()) {
    code = RecoveryCodeOf([&] {
      std::vector<int> partition(5);
      for (int g = 1; g <= 5; ++g) GetPartition(5, g, partition.data(), file);
    });
  } else if (reader == "hierarchy" && !file.empty()) {
    const int maxRows[] = {50, 50};
    code = RecoveryCodeOf([&] { ReadHierarchyTables({"", file, 2, 4, maxRows, -1}); });
  } else {
    return 2;
  }
  if (code) std::fprintf(stderr, "\nrecovery code %d\n", *code);
  return code ? 1 : 0;
}
