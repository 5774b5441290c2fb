// Reference values: tests/reference/numeric2_eigenvalue_tests_and_classes.R
// (cut(include.lowest = TRUE) and hist(right = TRUE) use the same (a, b]
// classes).
#include "numeric/classes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "one_based_fixtures.hpp"

namespace numeric_classes_test {

namespace {
// Tests class assignment and frequency counts over equal-width classes for each type in RealTypes;
// classes are closed on the right, (a, b], and the minimum goes into class 1. Classes and
// ClassesMV write a 1-based class number for each value. ClassesMV leaves -999 entries as they
// are, whereas Classes bins -999 like any other value. FreqDistribution counts the values in each
// class and writes each class's upper limit, or writes no limits when given a null pointer. The
// cases are table driven, with outputs pre-filled so that untouched entries show.
template <class T>
class Classes : public ::testing::Test {};
TYPED_TEST_SUITE(Classes, RealTypes);

// Converts double literals to T so that one table serves every type.
template <class T>
std::vector<T> Of(const std::vector<double>& v) {
  return std::vector<T>(v.begin(), v.end());
}

TYPED_TEST(Classes, ClassNumbers) {
  using T = TypeParam;
  struct Case {
    const char* name;
    bool missing;
    std::vector<double> x;
    int k;
    std::vector<double> classes;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // For {0, 5, 10} with k = 2 the width is 5 and the limits are 5 and 10, so 5 falls in (0, 5],
  // class 1; in the cut case the width is 4.7 / 4 = 1.175, so 2.5 lies in (1.475, 2.65], class 2.
  const Case cases[] = {
      {"upper limit belongs to the lower class", false, {0, 5, 10}, 2, {1, 1, 2}},
      {"min in class 1", false, {0, 1, 2, 3, 4}, 4, {1, 1, 2, 3, 4}},
      {"R cut", false, {0.3, 2.7, 1.1, 5.0, 4.2, 2.5, 3.9, 0.3, 1.25, 3.0}, 4, {1, 3, 1, 4, 4, 2, 4, 1, 1, 3}},
      {"missing kept", true, {-999, 2, 4}, 2, {-999, 1, 2}},
      {"-999 is a value", false, {-999, 2, 4}, 2, {1, 2, 2}},
      {"all missing", true, {-999, -999}, 3, {-999, -999}},
      {"one present value", true, {-999, 7, -999}, 3, {-999, 1, -999}},
      {"all equal", false, {2, 2, 2}, 3, {1, 1, 1}},
      {"infinite max", false, {0, 1, inf}, 2, {1, 1, 2}},
      {"infinite min", false, {-inf, 1, 2}, 2, {1, 1, 2}},  // no width: class 1
  };
  for (const Case& c : cases) {
    auto x = Of<T>(c.x);
    // Pre-filled with -5 so that any entry left unwritten shows.
    std::vector<T> cls(x.size(), static_cast<T>(-5));
    const int n = static_cast<int>(x.size());
    // The missing flag selects the MV form.
    if (c.missing)
      ClassesMV(n, x.data(), cls.data(), c.k);
    else
      ::Classes(n, x.data(), cls.data(), c.k);
    EXPECT_EQ(cls, Of<T>(c.classes)) << c.name;
  }
}

TYPED_TEST(Classes, NotANumberHasNoClassAndNoCount) {
  using T = TypeParam;
  const T nan = std::numeric_limits<T>::quiet_NaN();
  std::vector<T> x = {nan, 0, 4, nan, 3};
  // Inside a typed test the name Classes refers to the fixture, so the function is called as
  // ::Classes.
  std::vector<T> cls(5);
  ::Classes(5, x.data(), cls.data(), 2);
  // A NaN value gets NaN as its class, and the limits come from 0 and 4 alone: width 2, so 3 lands
  // in (2, 4], class 2.
  EXPECT_TRUE(std::isnan(cls[0]));
  EXPECT_TRUE(std::isnan(cls[3]));
  EXPECT_EQ(cls[1], 1);
  EXPECT_EQ(cls[2], 2);
  EXPECT_EQ(cls[4], 2);
  std::vector<int> freq(2, -1);
  // A null limits pointer is accepted, and the NaNs are not counted: 0 goes to class 1, while 4
  // and 3 go to class 2.
  FreqDistribution(5, x.data(), freq.data(), 2, static_cast<T*>(nullptr));
  EXPECT_EQ(freq, (std::vector<int>{1, 2}));
}

TYPED_TEST(Classes, FrequencyDistribution) {
  using T = TypeParam;
  struct Case {
    std::vector<double> x;
    int k;
    std::vector<int> freq;
    std::vector<double> limits;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // In the third case -999 is an ordinary value, so the limits are -999 + 501.5 = -497.5 and 4;
  // equal values all go to class 1, with every limit 7.
  const Case cases[] = {
      {{0, 1, 2, 3, 4}, 2, {3, 2}, {2, 4}},
      {{0.3, 2.7, 1.1, 5.0, 4.2, 2.5, 3.9, 0.3, 1.25, 3.0}, 4, {4, 1, 2, 3}, {1.475, 2.65, 3.825, 5.0}},
      {{-999, 2, 4}, 2, {1, 2}, {-497.5, 4}},
      {{7, 7}, 3, {2, 0, 0}, {7, 7, 7}},
      {{0, 1, inf}, 2, {2, 1}, {inf, inf}},  // the finite values fall below class 1: counted there
  };
  for (const Case& c : cases) {
    auto x = Of<T>(c.x);
    // Pre-filled with -1, which shows that the counts are set rather than added.
    std::vector<int> freq(c.k, -1);
    std::vector<T> limits(c.k);
    FreqDistribution(static_cast<int>(x.size()), x.data(), freq.data(), c.k, limits.data());
    EXPECT_EQ(freq, c.freq);
    for (int i = 0; i < c.k; ++i) {
      // Infinite limits are compared exactly because EXPECT_NEAR on two infinities computes inf -
      // inf.
      if (std::isinf(c.limits[i]))
        EXPECT_EQ(limits[i], static_cast<T>(c.limits[i]));
      else
        EXPECT_NEAR(limits[i], c.limits[i], Tolerance<T>() * 10);
    }
  }
}

TYPED_TEST(Classes, NoClassesOrNoValuesWriteNothing) {
  using T = TypeParam;
  std::vector<T> x = {1, 2}, cls = {-5, -5};
  ::Classes(2, x.data(), cls.data(), 0);
  // Neither zero classes nor zero values writes any class.
  ClassesMV(0, x.data(), cls.data(), 2);
  EXPECT_EQ(cls, (std::vector<T>{-5, -5}));
  std::vector<int> freq = {-1, -1};
  std::vector<T> limits = {0, 0};
  FreqDistribution(0, x.data(), freq.data(), 2, limits.data());
  // With no values every count is 0 and the first limit is NaN.
  EXPECT_EQ(freq, (std::vector<int>{0, 0}));
  EXPECT_TRUE(std::isnan(limits[0]));
  // Called with zero classes only to run it; nothing is checked afterwards.
  FreqDistribution(2, x.data(), freq.data(), 0, limits.data());
}
}  // namespace

}  // namespace numeric_classes_test
