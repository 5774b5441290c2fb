// Row pointers over test-owned storage, for the views the analyses take
// (row-pointer matrices, label rows).
#pragma once

#include <string>
#include <vector>

namespace test_common {

template <class T>
std::vector<T*> RowPointers(std::vector<std::vector<T>>& rows) {
  std::vector<T*> out;
  for (auto& row : rows) out.push_back(row.data());
  return out;
}

inline std::vector<char*> RowPointers(std::vector<std::string>& labels) {
  std::vector<char*> out;
  for (std::string& label : labels) out.push_back(label.data());
  return out;
}

}  // namespace test_common
