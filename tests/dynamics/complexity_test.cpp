// Huffman code lengths and the complexity of abundance vectors. Reference
// values: tests/reference/dynamics_complexity.py (heapq on the truncated
// counts) and tests/reference/dynamics_renyi.R (vegan::renyi); codes by hand.
#include "dynamics/complexity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace dynamics_complexity_test {

namespace {

// Builds a Huffman table for the given counts. The four buffers are 4n long and zero-filled, so an
// entry that hufmak does not write reads back as 0. The longest-symbol and longest-length outputs
// start at 99, so a test can tell that hufmak set them.
struct Code {
  std::vector<unsigned long> codes, lengths, left, right;
  huffcode table;
  unsigned long longestSymbol = 99, longestLength = 99;
  explicit Code(const std::vector<unsigned long>& counts) {
    const std::size_t n = counts.size(), size = 4 * n;
    codes.assign(size, 0);
    lengths.assign(size, 0);
    left.assign(size, 0);
    right.assign(size, 0);
    // The table points into the vectors' storage, so those vectors must not be resized while the
    // table is in use.
    table = {codes.data(), lengths.data(), left.data(), right.data(), 0, 0};
    std::vector<unsigned long> c(n + 1, 0);
    // hufmak reads the counts from index 1, so slot 0 stays 0 and symbol i is read back at index i
    // + 1.
    for (std::size_t i = 0; i < n; ++i) c[i + 1] = counts[i];
    hufmak(c.data(), n, &longestSymbol, &longestLength, &table);
  }
};

TEST(Huffman, CodesAndLengthsByHand) {
  // Equal counts: the first symbol off the heap is the left child.
  Code four({250000, 250000, 250000, 250000});
  EXPECT_EQ(std::vector<unsigned long>(four.codes.begin() + 1, four.codes.begin() + 5),
            (std::vector<unsigned long>{2, 0, 1, 3}));
  EXPECT_EQ(std::vector<unsigned long>(four.lengths.begin() + 1, four.lengths.begin() + 5),
            (std::vector<unsigned long>{2, 2, 2, 2}));
  EXPECT_EQ(four.longestLength, 2u);
  EXPECT_EQ(four.longestSymbol, 0u);
  // With four leaves and three merges, node numbers 5, 6 and 7 follow the leaves, and the top node
  // is 7.
  EXPECT_EQ(four.table.topNode, 7u);
  // 1,1,2,2 as truncated counts: 333332 is lighter than 333333.
  Code ties({166666, 166666, 333333, 333333});
  EXPECT_EQ(std::vector<unsigned long>(ties.codes.begin() + 1, ties.codes.begin() + 5),
            (std::vector<unsigned long>{4, 5, 3, 0}));
  EXPECT_EQ(std::vector<unsigned long>(ties.lengths.begin() + 1, ties.lengths.begin() + 5),
            (std::vector<unsigned long>{3, 3, 2, 1}));
  EXPECT_EQ(ties.longestSymbol, 0u);
  EXPECT_EQ(ties.longestLength, 3u);
}

// Only one count is nonzero, so nothing is merged: the top node stays at n = 3, and the lone
// symbol gets length 0.
TEST(Huffman, OneCodedSymbolMakesNoNode) {
  Code one({0, 1000000, 0});
  EXPECT_EQ(one.table.topNode, 3u);
  EXPECT_EQ(one.lengths[2], 0u);
  EXPECT_EQ(one.longestLength, 0u);
  EXPECT_EQ(one.longestSymbol, 0u);
}

TEST(Huffman, DeepTreeKeepsCodesWithinTheirBits) {
  // Fibonacci counts give a chain deeper than 32 steps.
  std::vector<unsigned long> fib{1, 1};
  while (fib.size() < 40) fib.push_back(fib[fib.size() - 1] + fib[fib.size() - 2]);
  Code deep(fib);
  // Each Fibonacci count is at least the sum of all the counts before it, so every merge joins the
  // running tree with the next symbol. That makes 40 symbols a chain of depth 39, with the largest
  // symbol at depth 1.
  EXPECT_EQ(deep.longestLength, 39u);
  EXPECT_EQ(deep.lengths[40], 1u);
}

TEST(Complexity, TotalComplexityFromTruncatedCounts) {
  struct Case {
    std::vector<double> x;
    double L;
  };
  // The expected L values match counts scaled to a total of a million and truncated. For example,
  // {1,1,1} gives 333333 each, with lengths 2, 2 and 1, and (2+2+1)·333333/1e6 = 1.666665. In
  // {1e9,1,1} the small counts truncate to 0, so one coded symbol gives 0. In {3,-999,1,1,0}, -999
  // and 0 drop out, which leaves 600000·1 + 200000·2·2, or 1.4.
  const Case cases[] = {
      {{2, 1, 1}, 1.5},        {{5, 3, 1, 1}, 1.7},  {{1, 1, 1}, 1.666665}, {{1, 1, 2, 2}, 1.999995},
      {{1e9, 1, 1}, 0},        {{1, 1, 1, 1}, 2},    {{1, 1}, 0},           {{0, 0, 0}, 0},
      {{3, -999, 1, 1, 0}, 1.4}, {{}, 0},
  };
  for (const Case& c : cases) {
    std::vector<double> d = c.x;
    std::vector<float> f(c.x.begin(), c.x.end());
    // The double and float overloads must give the same value for each case.
    EXPECT_NEAR(ComplexityVector(static_cast<int>(d.size()), d.data()), c.L, 1e-12);
    EXPECT_NEAR(ComplexityVector(static_cast<int>(f.size()), f.data()), c.L, 1e-12);
  }
  float v[] = {1, 1, 2, 2};
  unsigned long lengths[4] = {9, 9, 9, 9};
  // The code lengths come back in input order, which for 1,1,2,2 matches the hand-built tree
  // above.
  EXPECT_NEAR(ComplexityVectorHuffCode(4, v, lengths), 1.999995, 1e-12);
  EXPECT_EQ(std::vector<unsigned long>(lengths, lengths + 4), (std::vector<unsigned long>{3, 3, 2, 1}));
  float two[] = {1, 1};
  // Two types return 0 before any length is written.
  EXPECT_EQ(ComplexityVectorHuffCode(2, two, lengths), 0);
  EXPECT_EQ(lengths[0], 3u);  // untouched by the early exit
}

TEST(Complexity, RowsUseTheRowTotals) {
  float a[3][2] = {{1, 1}, {0.5f, 0.5f}, {0.25f, 0.75f}};
  float* rows[3] = {a[0], a[1], a[2]};
  // The row totals 2, 1 and 1 form the vector {2,1,1}, whose Huffman lengths 1, 2 and 2 give 1.5.
  EXPECT_NEAR(ComplexityRows(3, 2, rows), 1.5, 1e-12);
}

TEST(Complexity, EntropyComplexityAndStructureOfCommunities) {
  float a[4][4] = {{5, 3, 1, 1}, {1, 1, 1, 0}, {0, 0, 0, 0}, {-999, 2, 1, 1}};
  float* rows[4] = {a[0], a[1], a[2], a[3]};
  // Structural is total minus entropy in bits. For row 0 that is 1.7 − 1.6854753 = 0.0145247. For
  // row 1, {1,1,1}, it is 1.666665 − log2 3 = 0.0817025.
  const ComplexityRowsResult r1 = ComplexityOfCommunities(4, 4, rows, 1.0f);
  EXPECT_NEAR(r1.entropyBits[0], 1.6854753, 1e-6);
  EXPECT_NEAR(r1.structural[0], 0.0145247, 1e-6);
  EXPECT_NEAR(r1.structural[1], 0.0817025, 1e-6);
  EXPECT_EQ(r1.entropyBits[2], 0);
  EXPECT_EQ(r1.total[2], 0);
  EXPECT_EQ(r1.structural[2], 0);
  EXPECT_NEAR(r1.entropyBits[3], 1.5, 1e-6);  // -999 is absent: 2, 1, 1
  EXPECT_NEAR(r1.total[3], 1.5, 1e-12);
  EXPECT_EQ(r1.structural[3], 0);
  const ComplexityRowsResult r2 = ComplexityOfCommunities(4, 4, rows, 2.0f);
  // With order 2 the entropy is −ln Σp², where p is 0.5, 0.3, 0.1, 0.1. That gives −ln 0.36 =
  // 1.021651.
  EXPECT_NEAR(r2.entropyNats[0], 1.021651, 1e-6);
  for (float alpha : {0.5f, 1.0f, 2.0f}) {
    const ComplexityRowsResult r = ComplexityOfCommunities(4, 4, rows, alpha);
    EXPECT_EQ(r.entropyNats[2], 0);
    EXPECT_EQ(r.structural[2], 0);
  }
  // Fewer than three types: S is 0 whatever L and H are.
  const ComplexityRowsResult small = ComplexityOfCommunities(4, 2, rows, 1.0f);
  for (double s : small.structural) EXPECT_EQ(s, 0);
}

}  // namespace

}  // namespace dynamics_complexity_test
