// ScopedValue gives a variable back its former value on return and on an
// exception, with or without a value set for the scope.
#include "base/scoped_value.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace base_scoped_value_test {

TEST(ScopedValue, RestoresOnReturnAndOnException) {
  std::string name = "own";
  int flag = 1;
  {
    const ScopedValue a(name, std::string("other"));
    const ScopedValue b(flag);
    EXPECT_EQ(name, "other");
    EXPECT_EQ(a.saved(), "own");
    flag = 7;
  }
  EXPECT_EQ(name, "own");
  EXPECT_EQ(flag, 1);
  try {
    const ScopedValue a(name, std::string("other"));
    const ScopedValue b(flag, 0);
    name = "changed again";
    throw std::runtime_error("raised");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(name, "own");
  EXPECT_EQ(flag, 1);
}

}  // namespace base_scoped_value_test
