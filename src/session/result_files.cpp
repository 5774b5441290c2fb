#include "session/result_files.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "base/progress.hpp"
#include "session/data_file_reader.hpp"
#include "session/globals.hpp"

void ReadResemblance(int selector, bool lowerOnly) {
  const std::string* name = selector == 1 ? &whichNRese : selector == 2 ? &whichPRese : selector == 3 ? &whichProbN
                                                                                                      : nullptr;
  if (!name) throw std::invalid_argument("ReadResemblance: file selector outside 1..3");
  const int levels = isHierarchical == 0 ? 1 : std::max(nlev, 0);
  const int n = ncsm;
  if (levels > 0 && n > 0 && (rese.extent1() < levels || rese.extent2() < n || rese.extent3() < n))
    throw std::invalid_argument("ReadResemblance: the resemblance cube is smaller than the file");

  DataFileReader f = OpenDataFile(*name, volumeName);
  const std::int64_t perLevel = static_cast<std::int64_t>(n) * (n + 1) / 2;
  f.CheckFits(levels, perLevel);
  for (int l = 0; l < levels; ++l) {
    double** r = rese[l];
    for (int i = 0; i < n; ++i) {
      HandleEventInfoWhere("ReadResemblance");
      for (int j = i; j < n; ++j) {
        const double v = f.Double();
        r[j][i] = v;
        if (!lowerOnly) r[i][j] = v;
      }
    }
  }
}
