// ScopedValue: a variable changed for the length of a scope and given back
// its former value when the scope ends, by return or by exception (a recovery
// code raised below it included). With one argument it only keeps the value
// to restore; with two it also sets the new value at once.
//
//   ScopedValue keep(optCoVariable, false);  // false until the scope ends
//
// Not copyable or movable: one guard, one variable, one scope.
#pragma once

#include <utility>

template <class T>
class [[nodiscard]] ScopedValue {
 public:
  explicit ScopedValue(T& variable) : variable_(variable), saved_(variable) {}
  ScopedValue(T& variable, T value) : variable_(variable), saved_(variable) { variable_ = std::move(value); }
  ~ScopedValue() { variable_ = std::move(saved_); }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

  const T& saved() const { return saved_; }

 private:
  T& variable_;
  T saved_;
};
