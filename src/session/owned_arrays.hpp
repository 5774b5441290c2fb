// Owning holders for the session arrays whose shape base/arrays.hpp has no
// owner for, and the label rows of the session.
//
// OwnedArray3<T> holds an [a][b][c] array made by dim3<T> (0-based, every
// slice a contiguous row-pointer matrix), knows its extents, hands out the
// raw T*** view and releases it exactly once (moves leave the source empty).
//
// Labels are rows of characters with a terminator, held in an
// OwnedMatrix<char> of `length + 1` columns (or an OwnedArray3<char> for
// the ten partition slots), so that printers and readers get the usual
// char** view. Text is stored through SetLabel, which cuts it to the row's
// capacity, between letters (never inside a UTF-8 sequence): no label row
// ever receives more than it can hold.
#pragma once

#include <string_view>
#include <utility>

#include "base/arrays.hpp"

// Capacities of the session's label rows, in characters without the terminator.
inline constexpr int kLabelLength = 10;           // trait, community and variable labels
inline constexpr int kGroupLabelLength = 4;       // group labels of the stored partitions
inline constexpr int kPartitionNameLength = 20;   // names of the stored partitions
inline constexpr int kSpeciesNameLength = 70;     // species names
inline constexpr int kPartitionSlots = 10;        // stored partitions of each kind

template <class T>
class OwnedArray3 {
 public:
  OwnedArray3() = default;
  OwnedArray3(int a, int b, int c)
      : p_(dim3<T>(a, b, c)), a_(a > 0 ? a : 0), b_(b > 0 ? b : 0), c_(c > 0 ? c : 0) {}
  ~OwnedArray3() { free3D(p_, a_, b_); }
  OwnedArray3(const OwnedArray3&) = delete;
  OwnedArray3& operator=(const OwnedArray3&) = delete;
  OwnedArray3(OwnedArray3&& o) noexcept
      : p_(std::exchange(o.p_, nullptr)),
        a_(std::exchange(o.a_, 0)),
        b_(std::exchange(o.b_, 0)),
        c_(std::exchange(o.c_, 0)) {}
  OwnedArray3& operator=(OwnedArray3&& o) noexcept {
    if (this != &o) {
      free3D(p_, a_, b_);
      p_ = std::exchange(o.p_, nullptr);
      a_ = std::exchange(o.a_, 0);
      b_ = std::exchange(o.b_, 0);
      c_ = std::exchange(o.c_, 0);
    }
    return *this;
  }
  T*** get() const { return p_; }
  operator T***() const { return p_; }
  T** operator[](int i) const { return p_[i]; }
  int extent1() const { return a_; }
  int extent2() const { return b_; }
  int extent3() const { return c_; }
  void reset() { *this = OwnedArray3(); }

 private:
  T*** p_ = nullptr;
  int a_ = 0;
  int b_ = 0;
  int c_ = 0;
};

// n zero-filled (empty) labels of at most `length` characters each.
inline OwnedMatrix<char> MakeLabels(int n, int length) { return OwnedMatrix<char>(n, length + 1); }
// `slots` lists of n empty labels of at most `length` characters each.
inline OwnedArray3<char> MakeLabelSlots(int slots, int n, int length) {
  return OwnedArray3<char>(slots, n, length + 1);
}

// Stores `text` cut to the capacity of label i. Returns false, storing
// nothing, when i is outside the labels.
bool SetLabel(const OwnedMatrix<char>& labels, int i, std::string_view text);
// The same for label i of slot `slot`.
bool SetLabel(const OwnedArray3<char>& labelSlots, int slot, int i, std::string_view text);
