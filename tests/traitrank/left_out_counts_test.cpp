// The counts after the labels of a listed subset: the OTUs it leaves without
// a value, the communities those leave without an OTU (the first and the
// last among them), and, for the statistics on T, the pairs of communities
// with no trait of T in common (Mantel) or the communities without a value
// of T (RV), where several communities lack the same traits. Counted by hand
// on the fixture below.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "traitrank/search.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_left_out_counts_test {

namespace {

using namespace traitrank_test;

// A nominal trait n with a value for every OTU (so every pair of OTUs has a
// trait in common when n is in the subset, and n enters no T), and q1 and q2
// with gaps: OTUs 3, 4 and 7 lack q1, OTUs 2, 5 and 7 lack q2. The traits of
// T each community has: {q1, q2} communities 1 and 7, {q1} 2 and 5, {q2} 4
// and 6, none 3 and 8 (OTU 7 alone).
SessionData FixtureSharedGaps() {
  constexpr float kM = -999;
  SessionData d;
  d.B = {{1, 2, 5}, {2, 4, kM}, {1, kM, 7}, {2, kM, 3}, {3, 6, kM}, {2, 1, 9}, {1, kM, kM}};
  d.types = {2, 3, 3};
  d.labels = {"n", "q1", "q2"};
  d.W = {{1, 0, 0, 0, 0, 2, 0}, {0, 2, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0, 3}, {0, 0, 1, 2, 0, 0, 0},
         {0, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 3, 0, 0, 0}, {2, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 1}};
  d.E = {{1, 0}, {3, 3}, {2, 1}, {4, 1}, {5, 3}, {0, 2}, {6, 1}, {2, 4}};
  d.envTypes = {1, 1};
  d.partition = {1, 1, 2, 2, 3, 3, 1};
  return d;
}

// What WriteOtusLeftOut prints after the labels of `subset` (1-based trait
// numbers) for criterion 9 under the measure.
std::string CountsOf(const std::vector<int>& subset, CorrelationMeasure measure) {
  Install(FixtureSharedGaps(), 9);
  S().correlation = measure;
  test_common::TempFolder folder;
  const RankingTable::Entry e{0.5, 1, static_cast<int>(subset.size()), subset.data()};
  std::FILE* fp = std::fopen("counts.txt", "w");
  EXPECT_NE(fp, nullptr);
  if (!fp) return "";
  WriteOtusLeftOut(K().Context(), fp, e);
  std::fclose(fp);
  return test_common::ReadWholeFile("counts.txt");
}

struct CountCase {
  std::vector<int> subset;
  int otus;         // OTUs left out (0: no such field)
  int communities;  // communities left out (0: no such field)
  int pairs;        // pairs of DT lacking among the communities left (0: no such field)
  int withoutT;     // communities without T under RV among those left (the same)
};

// n, q1 and q2: no OTU left out; the pairs {q1} x {q2} (2 x 2), the pair of
// the two communities without T, and those two with each of the six others.
// n and q1 (or q2): four communities without T. q1 and q2 without n: OTU 7
// left out, and communities 3 and 8 (the last) with it; of the 15 pairs of
// the six communities left, the {q1} x {q2} pairs (2 x 2) lack a trait in
// common, and every community left has T. q1 or q2 alone: three OTUs and
// four communities, the last among them; the four left all have the trait.
// Neither the pair of two emptied communities nor their pairs with the
// others are counted again.
const CountCase kCases[] = {
    {{1, 2, 3}, 0, 0, 4 + 1 + 2 * 6, 2},
    {{1, 2}, 0, 0, 6 + 4 * 4, 4},
    {{1, 3}, 0, 0, 6 + 4 * 4, 4},
    {{1}, 0, 0, 0, 0},
    {{2, 3}, 1, 2, 2 * 2, 0},
    {{2}, 3, 4, 0, 0},
    {{3}, 3, 4, 0, 0},
};

// The count after `field` in `text`, or 0 when the field is not there.
int CountAfter(const std::string& text, const std::string& field) {
  const std::size_t at = text.find(field);
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + field.size());
}

}  // namespace

TEST(LeftOutCounts, SubsetsCountTheOtusCommunitiesAndPairsTheyLeaveOut) {
  const std::string otus = "OTUs left out (no value for any trait of the subset): ";
  const std::string communities = "Communities left out (no OTU with a value for any trait of the subset): ";
  const std::string pairs = "Pairs of communities without a trait of T in common, left out of the statistics on DT: ";
  const std::string withoutT = "Communities without a value of T, left out of the statistics on T: ";
  for (const CountCase& c : kCases) {
    std::string name;
    for (int t : c.subset) name += std::to_string(t) + " ";
    SCOPED_TRACE("traits " + name);
    const std::string mantel = CountsOf(c.subset, CorrelationMeasure::kMantel);
    const std::string rv = CountsOf(c.subset, CorrelationMeasure::kRV);
    for (const std::string& text : {mantel, rv}) {
      EXPECT_EQ(CountAfter(text, otus), c.otus) << text;
      EXPECT_EQ(CountAfter(text, communities), c.communities) << text;
    }
    const int left = 8 - c.communities;
    EXPECT_EQ(CountAfter(mantel, pairs), c.pairs) << mantel;
    if (c.pairs > 0) {
      EXPECT_NE(mantel.find(pairs + std::to_string(c.pairs) + " of " + std::to_string(left * (left - 1) / 2)),
                std::string::npos)
          << mantel;
    }
    EXPECT_EQ(mantel.find(withoutT), std::string::npos) << mantel;
    EXPECT_EQ(CountAfter(rv, withoutT), c.withoutT) << rv;
    if (c.withoutT > 0) {
      EXPECT_NE(rv.find(withoutT + std::to_string(c.withoutT) + " of " + std::to_string(left)), std::string::npos)
          << rv;
    }
    EXPECT_EQ(rv.find(pairs), std::string::npos) << rv;
  }
}

}  // namespace traitrank_left_out_counts_test
