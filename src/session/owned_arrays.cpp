/*
 * Stores text into the session's label rows, checking the row index first and cutting the text so
 * that the row's terminator always fits.
 */
#include "session/owned_arrays.hpp"

#include <algorithm>
#include <cstring>

#include "base/file_access.hpp"

namespace {
// Copies text cut to capacity - 1 bytes, between letters, into row and
// terminates it.
void CopyCut(char* row, int capacity, std::string_view text) {
  if (capacity < 1) return;
  // With capacity 11 (kLabelLength 10 plus the terminator), at most 10 bytes are kept, and fewer
  // when byte 10 would split a character.
  const std::size_t n = CutAtCharacter(text, static_cast<std::size_t>(capacity - 1)).size();
  if (n > 0) std::memcpy(row, text.data(), n);
  row[n] = '\0';
}
}  // namespace

bool SetLabel(const OwnedMatrix<char>& labels, int i, std::string_view text) {
  if (i < 0 || i >= labels.rows()) return false;
  CopyCut(labels[i], labels.cols(), text);
  return true;
}

bool SetLabel(const OwnedArray3<char>& labelSlots, int slot, int i, std::string_view text) {
  if (slot < 0 || slot >= labelSlots.extent1() || i < 0 || i >= labelSlots.extent2()) return false;
  CopyCut(labelSlots[slot][i], labelSlots.extent3(), text);
  return true;
}
