// The trait averages' correlations with a fixed side when DT is formed a row
// at a time (no DT stored) against the same correlations of the stored DT,
// bit for bit: every subset of fixture K's traits in the search's order,
// with a fifth community holding only the OTU without q2 (its T lacks q2,
// so a subset of q2 alone leaves 4 of its 10 pairs undefined), Euclidean
// and city-block, against fixed sides with and without -999.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/arrays.hpp"
#include "traitrank/evaluation.hpp"
#include "traitrank/session_fixture.hpp"

namespace traitrank_evaluation_rows_test {

namespace {

using namespace traitrank_test;

struct Subset {
  std::vector<int> traits, selected, permutation;
  TraitSubset view() const { return TraitSubset{static_cast<int>(traits.size()), permutation.data(), selected.data(),
                                                traits.data()}; }
};

// The subsets of 3 traits by size, each size in lexicographic order.
std::vector<Subset> EverySubset() {
  const std::vector<std::vector<int>> lists = {{0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}};
  std::vector<Subset> out;
  for (const auto& l : lists) {
    Subset s;
    s.traits = l;
    s.selected.assign(3, 0);
    for (int j : l) {
      s.selected[j] = 1;
      s.permutation.push_back(j + 1);
    }
    for (int j = 0; j < 3; ++j)
      if (!s.selected[j]) s.permutation.push_back(j + 1);
    out.push_back(s);
  }
  return out;
}

OwnedMatrix<double> Side(int n, double scale, bool gap) {
  OwnedMatrix<double> m(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) m[i][j] = std::fabs(std::sin(scale * (i + 1) * (j + 2)));
  if (gap) m[0][1] = -999;
  return m;
}

// Fixture K with a fifth community of composition `w` (E (3, 2)), installed
// for criterion 10 under `measure`: its context, W0 and trait matrix, in the
// precision criterion 10 takes them.
struct FifthCommunity {
  FifthCommunity(std::vector<float> w, CorrelationMeasure measure) : ctx(Installed(std::move(w), measure)) {
    BuildCommunityMatrices(ctx, W0);
    B = BuildTraitMatrix(ctx);
  }
  static RankingContext& Installed(std::vector<float> w, CorrelationMeasure measure) {
    SessionData d = FixtureK();
    d.W.push_back(std::move(w));
    d.E.push_back({3, 2});
    Install(d, 10);
    S().correlation = measure;
    return K().Context();
  }
  RankingContext& ctx;
  OwnedMatrix<double> W0;
  OwnedMatrix<float> B;
};

}  // namespace

TEST(TraitAverageRows, CorrelationsEqualThoseOfTheStoredDTBitForBit) {
  FifthCommunity f({0, 2, 0, 0, 0}, CorrelationMeasure::kMantel);
  RankingContext& ctx = f.ctx;
  OwnedMatrix<double>& W0 = f.W0;
  OwnedMatrix<float>& B = f.B;
  const int n = ctx.data.nComm;
  ASSERT_EQ(n, 5);
  TraitAverages<double> stored(ctx, W0.get(), B.get()), rows(ctx, W0.get(), B.get());
  using enum CommunityResemblanceOption;
  int undefinedSeen = 0;
  for (bool gap : {false, true}) {
    const OwnedMatrix<double> DE = Side(n, 0.7, gap), DC = Side(n, 1.9, false);
    FixedCommunityCorr de, dc;
    de.Fix(n, DE.get());
    dc.Fix(n, DC.get());
    for (CommunityResemblanceOption option : {kEuclidean, kRelativeEuclidean, kAbsoluteValue}) {
      for (const Subset& s : EverySubset()) {
        SCOPED_TRACE(testing::Message() << "traits " << testing::PrintToString(s.traits) << " option "
                                        << static_cast<int>(option) << " gap " << gap);
        const TraitSubset subset = s.view();
        stored.Distance(subset, option);
        rows.Select(subset, option);
        EXPECT_EQ(rows.UncommonPairs(), stored.UncommonPairs());
        EXPECT_EQ(rows.TooFewPairs(), stored.TooFewPairs());
        const double rDE = de.Corr(stored.DT()), rDC = dc.Corr(stored.DT());
        EXPECT_FALSE(std::isnan(rDE));
        EXPECT_EQ(rows.CorrDT(de, subset), rDE);
        EXPECT_EQ(rows.CorrDT(dc, subset), rDC);
        if (stored.UncommonPairs() > 0) {
          ++undefinedSeen;
          EXPECT_EQ(rows.CorrDefinedPairs(dc, subset, DE.get()), dc.Corr(stored.DefinedPairs(DE.get(), 1)));
        }
      }
    }
  }
  EXPECT_EQ(undefinedSeen, 6);  // q2 alone, 3 options, 2 sides
}

// Rows are formed for the Euclidean and city-block options once DT and the
// sums over each leading trait, 8 (c^2 + c (c - 1) / 2 (t + 1)) bytes, pass
// 1 MiB (1,048,576): with 4 traits, 8 (193^2 + 18,528 x 5) = 1,039,112 at
// 193 communities, 8 (194^2 + 18,721 x 5) = 1,049,928 at 194.
TEST(TraitAverageRows, FormedForTheDistancesOnceTheStoredFormPassesOneMebibyte) {
  using enum CommunityResemblanceOption;
  const RankingSettings settings;
  const struct {
    int communities;
    CommunityResemblanceOption option;
    bool rows;
  } cases[] = {{5, kEuclidean, false},         {193, kEuclidean, false},   {194, kEuclidean, true},
               {4000, kRelativeEuclidean, true}, {4000, kAbsoluteValue, true}, {4000, kRelativeAbsoluteValue, true},
               {4000, kChord, false},            {4000, kCorrelation, false}, {0, kEuclidean, false}};
  for (const auto& c : cases) {
    CommunityDataView view;
    view.nComm = c.communities;
    view.nTraits = 4;
    const RankingContext ctx(settings, view);
    EXPECT_EQ(TraitAverages<double>::FormsRows(ctx, c.option), c.rows)
        << c.communities << " communities, option " << static_cast<int>(c.option);
  }
}

// Trait averages under RV: the centred T is the normalised T less a
// constant in each column, also in a community without any OTU present
// (its T holds 0, and its centred row minus each trait's mean over the
// OTUs, scaled as the column), whose difference to every other community is
// that of the normalised T.
TEST(TraitAveragesCentred, ACommunityWithoutOtusTakesMinusTheMeans) {
  FifthCommunity f({0, 0, 0, 0, 0}, CorrelationMeasure::kRV);
  const int c = f.ctx.data.nComm;
  ASSERT_EQ(c, 5);
  const TraitAveragesPrepared<double> prepared(f.ctx, f.W0.get(), f.B.get());
  ASSERT_EQ(prepared.centred.rows(), c);
  for (int j : {0, 2}) {  // q1 and q2 (b is binary: also in T)
    SCOPED_TRACE(j);
    EXPECT_EQ(prepared.normalised[c - 1][j], 0.0);
    ASSERT_NE(prepared.centred[c - 1][j], 0.0);
    for (int i = 1; i < c; ++i)
      EXPECT_NEAR(prepared.centred[i][j] - prepared.centred[0][j],
                  prepared.normalised[i][j] - prepared.normalised[0][j], 1e-6)
          << i;
  }
}

}  // namespace traitrank_evaluation_rows_test
