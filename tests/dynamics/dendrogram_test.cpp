#include "dynamics/dendrogram.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing_recorder.hpp"

namespace dynamics_dendrogram_test {

using dynamics_test::Call;
using dynamics_test::RecordingLayer;

namespace {

// Records owning their member lists.
struct Fusions {
  std::vector<std::vector<int>> members;
  std::vector<clusterReport> records;
  Fusions(std::initializer_list<std::pair<double, std::vector<int>>> steps) {
    for (const auto& [level, m] : steps) members.push_back(m);
    for (std::size_t k = 0; k < members.size(); ++k) {
      clusterReport r{};
      r.level = steps.begin()[k].first;
      r.nMembers = static_cast<int>(members[k].size());
      r.members = members[k].data();
      records.push_back(r);
    }
  }
};

std::vector<std::vector<double>> LinesOf(const RecordingLayer& rec) {
  std::vector<std::vector<double>> out;
  for (const auto& c : rec.Named("PlotLine")) out.push_back({c.args[1], c.args[2], c.args[3], c.args[4]});
  return out;
}

bool HasLine(const std::vector<std::vector<double>>& lines, std::vector<double> want) {
  for (const auto& l : lines) {
    bool same = true;
    for (int k = 0; k < 4; ++k) same = same && std::abs(l[k] - want[k]) < 1e-6;
    if (same) return true;
  }
  return false;
}

// Three objects, {1,2} at 1, all at 3, distances, default size.
TEST(Dendrogram, ThreeObjectsOfDistances) {
  Fusions f{{1, {1, 2}}, {3, {1, 2, 3}}};
  RecordingLayer rec;
  ScopedDrawingLayer use(rec);
  Dendrogram(3, f.records.data(), 1, {}, 0, 99, true, "T\rU");
  const auto open = rec.Named("OpenWindow");
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].args, (std::vector<double>{2, 1, 1, 5.0f, 5.1f}));
  const auto coord = rec.Named("SetWindowCoord");
  ASSERT_EQ(coord.size(), 1u);
  const double want[] = {2, -1.542857, 3.257143, -0.310345, 3.206897};
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(coord[0].args[k], want[k], 2e-6) << k;
  // Ticks 0, 0.8, 1.6, 2.4 (3.2 passes the top 3); labels on 0 and 1.6, and
  // the default labels 1, 2, 3.
  std::vector<std::string> texts;
  for (const auto& c : rec.Named("PlotText")) texts.push_back(c.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"0", "1.6", "1", "2", "3"}));
  const auto lines = LinesOf(rec);
  for (double x : {0.0, 0.8, 1.6, 2.4}) EXPECT_TRUE(HasLine(lines, {x, 0, x, 0})) << x;
  EXPECT_FALSE(HasLine(lines, {3.2, 0, 3.2, 0}));
  // Connectors: at 1 between heights 1 and 2, at 3 between 1.5 and 3.
  EXPECT_TRUE(HasLine(lines, {1, 1, 1, 2}));
  EXPECT_TRUE(HasLine(lines, {3, 1.5, 3, 3}));
  // The lines from the base to the first level, then on to the second.
  for (double h : {1.0, 2.0, 3.0}) EXPECT_TRUE(HasLine(lines, {0, h, 1, h})) << h;
  EXPECT_TRUE(HasLine(lines, {1, 1.5, 3, 1.5}));
  EXPECT_TRUE(HasLine(lines, {1, 3, 3, 3}));
  const auto title = rec.Named("PlotTextBound");
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(title[0].text, "T\rU");
  EXPECT_EQ(rec.calls.back().name, "CloseWindow1");
}

TEST(Dendrogram, SimilaritiesAndSortedSumOfSquares) {
  // Similarities 0.9 then 0.4: the greatest similarity at the left end.
  Fusions f{{0.9, {1, 2}}, {0.4, {1, 2, 3}}};
  RecordingLayer rec;
  ScopedDrawingLayer use(rec);
  Dendrogram(3, f.records.data(), 2, {"x", "y", "z"}, 3, 3, false, "");
  // Levels become 0 and 0.5, T = 0.5, B = 0, step RoundDigit(0.125, 1) = 0.1.
  std::vector<std::string> texts;
  for (const auto& c : rec.Named("PlotText")) texts.push_back(c.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"0.9", "0.7", "0.5", "0.4", "x", "y", "z"}));
  EXPECT_EQ(rec.Named("OpenWindow")[0].args, (std::vector<double>{2, 1, 1, 5.1f, 5.2f}));
  const auto lines = LinesOf(rec);
  EXPECT_TRUE(HasLine(lines, {0, 1, 0, 2}));
  EXPECT_TRUE(HasLine(lines, {0.5, 1.5, 0.5, 3}));

  // Method 3 fusions out of level order are laid out by rising level.
  Fusions g{{4.66667, {1, 2, 3}}, {0.5, {1, 2}}, {4.5, {4, 5}}, {54.8, {1, 2, 3, 4, 5}}};
  rec.calls.clear();
  Dendrogram(5, g.records.data(), 3, {}, 0, 0, true, "");
  const auto l2 = LinesOf(rec);
  EXPECT_TRUE(HasLine(l2, {0.5, 1, 0.5, 2}));
  EXPECT_TRUE(HasLine(l2, {4.5, 4, 4.5, 5}));
  EXPECT_TRUE(HasLine(l2, {4.66667f, 1.5, 4.66667f, 3}));
  EXPECT_TRUE(HasLine(l2, {54.8f, 2.25, 54.8f, 4.5}));
}

TEST(Dendrogram, DegenerateInputs) {
  RecordingLayer rec;
  ScopedDrawingLayer use(rec);
  // Fewer than two objects: nothing drawn.
  Dendrogram(1, nullptr, 1, {}, 0, 0, true, "");
  EXPECT_TRUE(rec.calls.empty());
  // Every level 0: one tick at the base; a record with one active member
  // draws no connector.
  Fusions f{{0, {1, 2}}, {0, {1, 2}}};
  Dendrogram(3, f.records.data(), 1, {}, 0, 0, true, "");
  int ticks = 0;
  for (const auto& c : rec.Named("PlotText"))
    if (c.text == "0") ++ticks;
  EXPECT_EQ(ticks, 1);
  int verticals = 0;
  for (const auto& l : LinesOf(rec))
    if (l[0] == l[2] && l[1] != l[3]) ++verticals;
  EXPECT_EQ(verticals, 1);
  // Too few labels or a member outside 1..n: refused.
  Fusions bad{{1, {1, 4}}, {2, {1, 2, 3}}};
  EXPECT_THROW(Dendrogram(3, bad.records.data(), 1, {}, 0, 0, true, ""), std::invalid_argument);
  EXPECT_THROW(Dendrogram(3, f.records.data(), 1, {"a"}, 0, 0, true, ""), std::invalid_argument);
  // Labels for 1000 objects and more are their full numbers.
  std::vector<std::vector<int>> members;
  std::vector<clusterReport> big(1200);
  members.resize(1200);
  for (int k = 0; k < 1200; ++k) {
    for (int m = 1; m <= k + 2; ++m) members[k].push_back(m);
    big[k] = clusterReport{};
    big[k].level = k + 1;
    big[k].nMembers = k + 2;
    big[k].members = members[k].data();
  }
  rec.calls.clear();
  Dendrogram(1201, big.data(), 1, {}, 0, 0, true, "");
  bool found = false;
  for (const auto& c : rec.Named("PlotText")) found = found || c.text == "1201";
  EXPECT_TRUE(found);
}

TEST(Dendrogram45, LinesFromTheFusions) {
  Fusions f{{1, {1, 2}}, {3, {1, 2, 3}}};
  RecordingLayer rec;
  ScopedDrawingLayer use(rec);
  Dendrogram_45(3, f.records.data(), 1, {}, 0, 0, true, "");
  const auto lines = LinesOf(rec);
  EXPECT_FALSE(HasLine(lines, {0, 3, 1, 3}));  // no line from the base
  EXPECT_TRUE(HasLine(lines, {0, 1.5, 1, 1.5}));
  EXPECT_TRUE(HasLine(lines, {1, 2.25, 3, 2.25}));
  EXPECT_TRUE(HasLine(lines, {3, 1.5, 3, 3}));
}

}  // namespace

}  // namespace dynamics_dendrogram_test
