#include "groups/newick.hpp"

#include <cstdio>
#include <stdexcept>

#include "base/rounding.hpp"

namespace {

std::string Length(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", RoundToFloat(x));
  return text;
}

// True when object m lies in the first subgroup of the record: at or before
// the position of lastOfFirstGroup in its member list.
bool InFirstSubgroup(const clusterReport& r, int m) {
  for (int k = 0; k < r.nMembers; ++k) {
    if (r.members[k] == m) return true;
    if (r.members[k] == r.lastOfFirstGroup) return false;
  }
  return false;
}

}  // namespace

void NewickFormat(int n, const clusterReport* records, int, const std::vector<std::string>& labels, bool,
                  std::string& out, bool withLengths) {
  if (n < 2) return;
  if (labels.size() < static_cast<std::size_t>(n))
    throw std::invalid_argument("NewickFormat: " + std::to_string(labels.size()) + " labels for " +
                                std::to_string(n) + " objects");
  const int nRecords = n - 1;
  for (int r = 0; r < nRecords; ++r) CheckFusionRecord(n, records[r]);
  const clusterReport& last = records[nRecords - 1];
  if (last.nMembers < 1 || !last.members) return;

  // Leaf positions; objects outside the leaf order stay at -1.
  std::vector<int> position(static_cast<std::size_t>(n) + 1, -1);
  for (int k = 0; k < last.nMembers; ++k)
    if (position[last.members[k]] < 0) position[last.members[k]] = k;

  // Lengths: of each leaf (by the first record holding it) and of each group
  // (by the first later record holding its members: its parent).
  std::vector<double> leafLength(static_cast<std::size_t>(n) + 1, 0.0), groupLength(nRecords, 0.0);
  std::vector<int> groupOf(static_cast<std::size_t>(n) + 1, -1);
  std::vector<char> hasParent(nRecords, 0);
  for (int r = 0; r < nRecords; ++r) {
    const clusterReport& rec = records[r];
    for (int k = 0; k < rec.nMembers; ++k) {
      const int m = rec.members[k];
      const int child = groupOf[m];
      if (child == r) continue;
      const double length = InFirstSubgroup(rec, m) ? rec.branchLength1 : rec.branchLength2;
      if (child < 0) leafLength[m] = length;
      else if (!hasParent[child]) {
        hasParent[child] = 1;
        groupLength[child] = length;
      }
      groupOf[m] = r;
    }
  }

  // Groups opening and closing at each leaf position, closings in fusion order.
  std::vector<int> opens(last.nMembers, 0);
  std::vector<std::vector<int>> closes(last.nMembers);
  for (int r = 0; r < nRecords; ++r) {
    const clusterReport& rec = records[r];
    if (rec.nMembers < 1) continue;
    const int first = position[rec.members[0]], lastPos = position[rec.members[rec.nMembers - 1]];
    if (first < 0 || lastPos < 0) continue;
    ++opens[first];
    closes[lastPos].push_back(r);
  }

  for (int k = 0; k < last.nMembers; ++k) {
    const int m = last.members[k];
    out.append(static_cast<std::size_t>(opens[k]), '(');
    out += labels[m - 1];
    if (withLengths) {
      out += ':';
      out += Length(leafLength[m]);
    }
    if (closes[k].empty()) {
      out += ',';
      continue;
    }
    for (int r : closes[k]) {
      out += ')';
      if (withLengths && r != nRecords - 1) {
        out += ':';
        out += Length(groupLength[r]);
      }
    }
    if (k != last.nMembers - 1) out += ',';
  }
}
