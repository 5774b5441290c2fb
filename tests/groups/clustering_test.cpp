// Agglomerative clusterings. Reference values: tests/reference/groups_reference.R
// (R hclust, cutree) and tests/reference/groups_linkage.py (scipy ward linkage)
// on the 40 MINSTD points; hand calculations on the small fixtures. The fusion
// order of the clusterings is also checked against a direct transcription
// that scans every pair at every step and moves the working matrix with the
// public update steps, on matrices full of ties.
#include "groups/clustering.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "fixtures.hpp"

namespace groups_clustering_test {

using namespace gtest_groups;

namespace {

// Each member k sets bit k - 1 of mask, so 40 objects fit in 64 bits; height is the hclust merge
// height.
struct Merge {
  std::uint64_t mask;
  double height;
};
// level is the fused group's own sum of squares and criterion is its increase. Levels need not
// rise from step to step: steps 7 and 8 go from 1.7177 to 1.2453. The criterion rises at every
// step of kWard.
struct WardMerge {
  std::uint64_t mask;
  double level, criterion;
};
// One cutree result: ward picks the sum-of-squares tree rather than the average-linkage one, k is
// the number of groups, and labels gives the group of each of the 40 objects.
struct CutTree {
  bool ward;
  int k;
  int labels[40];
};

// hclust(dist(X40), "single"): member mask, height
const Merge kSingle[39] = {
    {34359738370ULL, 0.4640534347},  {1073750016ULL, 1.073371542},    {549755846656ULL, 1.112805456},
    {603979776ULL, 1.180786526},     {81920ULL, 1.191983136},         {618475323392ULL, 1.28281213},
    {4352ULL, 1.377879795},          {17180917760ULL, 1.578172715},   {33556480ULL, 1.682635733},
    {268697600ULL, 1.836767403},     {1074274304ULL, 1.846521032},    {4368ULL, 1.853833064},
    {4496ULL, 2.031440319},          {142606336ULL, 2.037859896},     {65ULL, 2.163667302},
    {81924ULL, 2.2344628},           {81989ULL, 2.262152972},         {17197694976ULL, 2.284483202},
    {274877911440ULL, 2.324171262},  {292075606416ULL, 2.335853173},  {293149880720ULL, 2.361170889},
    {652835061762ULL, 2.3758143},    {268698112ULL, 2.400219877},     {33638469ULL, 2.415572615},
    {8590065664ULL, 2.480635008},    {746586112ULL, 2.523740747},     {945984942482ULL, 2.540114092},
    {954575008146ULL, 2.542211094},  {2894069760ULL, 2.585690886},    {4328605765ULL, 2.607943757},
    {268699136ULL, 2.649485955},     {4330702917ULL, 2.658495035},    {3162768896ULL, 2.692413952},
    {7493471813ULL, 2.736088865},    {962068479959ULL, 2.740365465},  {1099507433431ULL, 3.037072698},
    {1099507433439ULL, 3.057312871}, {1099511627743ULL, 3.275467549}, {1099511627775ULL, 3.52608966},
};
// hclust(dist(X40), "complete"): member mask, height
const Merge kComplete[39] = {
    {34359738370ULL, 0.4640534347}, {1073750016ULL, 1.073371542},   {549755846656ULL, 1.112805456},
    {603979776ULL, 1.180786526},    {81920ULL, 1.191983136},        {4352ULL, 1.377879795},
    {618475323392ULL, 1.506396389}, {17180917760ULL, 1.578172715},  {33556480ULL, 1.682635733},
    {268697600ULL, 1.836767403},    {144ULL, 2.031440319},          {142606336ULL, 2.037859896},
    {65ULL, 2.163667302},           {8590065664ULL, 2.480635008},   {81924ULL, 2.541652412},
    {1536ULL, 2.649485955},         {2290089984ULL, 2.757122123},   {1074274304ULL, 2.90833331},
    {4496ULL, 2.910666489},         {893353230336ULL, 2.993253609}, {4299161600ULL, 3.275467549},
    {17180917768ULL, 3.476995278},  {35653632ULL, 3.52708058},      {2894069760ULL, 3.614934036},
    {285474816ULL, 3.880399972},    {141738115072ULL, 3.954054082}, {927712968706ULL, 4.054824207},
    {81989ULL, 5.211717781},        {8590070160ULL, 5.251445244},   {18255192072ULL, 6.264544892},
    {141738197061ULL, 6.367521394}, {35655168ULL, 6.652239729},     {927748623874ULL, 7.176444582},
    {3179544576ULL, 7.515694454},   {26845262232ULL, 7.909337571},  {141738197093ULL, 8.736486857},
    {930928168450ULL, 10.33459446}, {957773430682ULL, 11.38763702}, {1099511627775ULL, 12.93498961},
};
// hclust(dist(X40), "average"): member mask, height
const Merge kAverage[39] = {
    {34359738370ULL, 0.4640534347}, {1073750016ULL, 1.073371542},    {549755846656ULL, 1.112805456},
    {603979776ULL, 1.180786526},    {81920ULL, 1.191983136},         {4352ULL, 1.377879795},
    {618475323392ULL, 1.394604259}, {17180917760ULL, 1.578172715},   {33556480ULL, 1.682635733},
    {268697600ULL, 1.836767403},    {144ULL, 2.031440319},           {142606336ULL, 2.037859896},
    {65ULL, 2.163667302},           {1074274304ULL, 2.377427171},    {81924ULL, 2.388057606},
    {4496ULL, 2.426723515},         {8590065664ULL, 2.480635008},    {1536ULL, 2.649485955},
    {2290089984ULL, 2.671406505},   {893353230336ULL, 2.808183193},  {2894069760ULL, 2.835696711},
    {17197694976ULL, 2.913107755},  {35653632ULL, 3.092787807},      {927712968706ULL, 3.260832835},
    {4299161600ULL, 3.275467549},   {8590070160ULL, 3.678070486},    {17466392576ULL, 3.823269459},
    {81989ULL, 3.860782743},        {141738115072ULL, 3.919950437},  {35735621ULL, 4.128583465},
    {9664344464ULL, 4.15230471},    {945179361282ULL, 4.747823243},  {9664344472ULL, 4.752909838},
    {141773850693ULL, 4.949983891}, {945179362818ULL, 5.401719713},  {9664344504ULL, 6.618491099},
    {948073432578ULL, 6.887439714}, {1089847283271ULL, 6.955620271}, {1099511627775ULL, 7.581297009},
};
// hclust(dist(X40), "mcquitty"): member mask, height
const Merge kMcquitty[39] = {
    {34359738370ULL, 0.4640534347}, {1073750016ULL, 1.073371542},   {549755846656ULL, 1.112805456},
    {603979776ULL, 1.180786526},    {81920ULL, 1.191983136},        {4352ULL, 1.377879795},
    {618475323392ULL, 1.394604259}, {17180917760ULL, 1.578172715},  {33556480ULL, 1.682635733},
    {268697600ULL, 1.836767403},    {144ULL, 2.031440319},          {142606336ULL, 2.037859896},
    {65ULL, 2.163667302},           {1074274304ULL, 2.377427171},   {81924ULL, 2.388057606},
    {4496ULL, 2.426723515},         {8590065664ULL, 2.480635008},   {1536ULL, 2.649485955},
    {2290089984ULL, 2.671406505},   {2894069760ULL, 2.807169238},   {893353230336ULL, 2.808056195},
    {17197694976ULL, 2.913107755},  {35653632ULL, 3.092787807},     {4299161600ULL, 3.275467549},
    {927712968706ULL, 3.467158711}, {8590070160ULL, 3.678070486},   {17466392576ULL, 3.78748542},
    {141738115072ULL, 3.919950437}, {81989ULL, 3.983462472},        {1074274312ULL, 4.136949826},
    {35735621ULL, 4.447250036},     {936303038866ULL, 4.704688403}, {141773850693ULL, 5.104244332},
    {937377313178ULL, 5.328763596}, {17466394112ULL, 5.458226831},  {141773850725ULL, 7.244040487},
    {20360463872ULL, 7.333532406},  {957737777050ULL, 7.625403395}, {1099511627775ULL, 8.612618548},
};
// scipy linkage(X40, "ward"): member mask, level (group sum of squares), criterion (height^2 / 2)
const WardMerge kWard[39] = {
    {34359738370ULL, 0.1076727952, 0.1076727952},
    {1073750016ULL, 0.576063234, 0.576063234},
    {549755846656ULL, 0.6191679918, 0.6191679918},
    {603979776ULL, 0.6971284105, 0.6971284105},
    {81920ULL, 0.7104118978, 0.7104118978},
    {4352ULL, 0.9492763642, 0.9492763642},
    {618475323392ULL, 1.717724341, 1.098556349},
    {17180917760ULL, 1.24531456, 1.24531456},
    {33556480ULL, 1.415631504, 1.415631504},
    {268697600ULL, 1.686857246, 1.686857246},
    {144ULL, 2.063374885, 2.063374885},
    {142606336ULL, 2.076436477, 2.076436477},
    {65ULL, 2.340728097, 2.340728097},
    {8590065664ULL, 3.076775022, 3.076775022},
    {4294967300ULL, 3.40068532, 3.40068532},
    {1536ULL, 3.509887912, 3.509887912},
    {1074274304ULL, 4.340056345, 3.763993111},
    {2290089984ULL, 6.146797572, 4.070361094},
    {4496ULL, 7.543584178, 4.530932929},
    {283467972608ULL, 8.112645311, 5.03587029},
    {17197694976ULL, 6.751120122, 5.505805563},
    {35653632ULL, 7.446385426, 6.030753922},
    {2894069760ULL, 13.77407213, 6.93014615},
    {4194369ULL, 9.523119936, 7.182391839},
    {141733920772ULL, 13.61934049, 10.21865517},
    {652835061762ULL, 12.55601553, 10.7306184},
    {17197694984ULL, 18.23996715, 11.48884703},
    {268699136ULL, 21.02965682, 15.83291166},
    {4528ULL, 23.66508287, 16.12149869},
    {284542246912ULL, 28.88420118, 16.43149952},
    {35735552ULL, 25.43764624, 17.28084892},
    {141738115141ULL, 45.01206011, 21.86959968},
    {141773850693ULL, 97.3804002, 26.93069385},
    {653103760898ULL, 66.61484132, 33.02916897},
    {284542251440ULL, 99.59815674, 47.0488727},
    {20091764744ULL, 86.73744229, 54.72340301},
    {673195525642ULL, 288.9041196, 135.5518359},
    {814969376335ULL, 582.6745077, 196.3899879},
    {1099511627775ULL, 934.4985367, 252.2258723},
};
// cutree(hclust(dist(X40), method), k)
const CutTree kCutTree[12] = {
    {true, 2, {1, 1, 1, 1, 2, 2, 1, 2, 2, 1, 1, 1, 2, 2, 1, 1, 1, 2, 1, 2,
               1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 2, 1, 1, 1, 1, 2, 1}},
    {true, 3, {1, 2, 1, 2, 3, 3, 1, 3, 3, 2, 2, 1, 3, 3, 1, 2, 1, 3, 2, 3,
               2, 1, 1, 2, 2, 1, 2, 2, 2, 2, 3, 2, 1, 3, 2, 2, 2, 1, 3, 2}},
    {true, 5, {1, 2, 1, 3, 4, 4, 1, 4, 4, 2, 2, 1, 4, 4, 1, 2, 1, 4, 2, 4,
               3, 1, 1, 5, 3, 1, 5, 5, 2, 5, 4, 5, 1, 4, 3, 2, 2, 1, 4, 2}},
    {true, 10, {1, 2, 3, 4,  5, 5, 1,  5,  5, 6,  6, 7,  5, 8, 9, 2, 9, 8, 6, 8,
                4, 7, 1, 10, 4, 7, 10, 10, 6, 10, 8, 10, 3, 8, 4, 2, 2, 3, 8, 2}},
    {true, 20, {1,  2,  3,  4,  5,  6, 1,  5,  5,  7,  7, 8,  5, 9,  10, 11, 10, 12, 13, 9,
                14, 15, 16, 17, 18, 8, 19, 17, 13, 19, 9, 17, 3, 12, 14, 2,  11, 20, 12, 11}},
    {true, 39, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 2,  36, 37, 38, 39}},
    {false, 2, {1, 1, 1, 2, 2, 2, 1, 2, 2, 1, 1, 1, 2, 2, 1, 1, 1, 2, 1, 2,
                1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 2, 1, 1, 1, 1, 1, 1}},
    {false, 3, {1, 2, 1, 3, 3, 3, 1, 3, 3, 2, 2, 1, 3, 3, 1, 2, 1, 3, 2, 3,
                2, 1, 1, 2, 2, 1, 2, 2, 2, 2, 3, 2, 1, 3, 2, 2, 2, 1, 2, 2}},
    {false, 5, {1, 2, 1, 3, 3, 4, 1, 3, 3, 2, 2, 1, 3, 3, 1, 2, 1, 3, 2, 3,
                2, 1, 1, 5, 2, 1, 5, 5, 2, 5, 3, 5, 1, 3, 2, 2, 2, 1, 2, 2}},
    {false, 10, {1, 2, 1, 3,  4, 5, 1,  4,  4, 6,  6, 1,  4, 7, 1, 2, 1, 4, 8, 7,
                 8, 1, 9, 10, 8, 1, 10, 10, 8, 10, 7, 10, 9, 4, 8, 2, 2, 9, 2, 2}},
    {false, 20, {1,  2,  3,  4,  5,  6, 1,  5,  5,  7,  7, 8,  5,  9,  3,  10, 3,  11, 12, 9,
                 13, 14, 15, 16, 17, 8, 18, 16, 12, 18, 9, 16, 19, 11, 13, 2,  10, 20, 10, 10}},
    {false, 39, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 2,  36, 37, 38, 39}},
};

// 120 values, read by EuclideanDistances below as 40 points of three coordinates.
const std::vector<double> kX40 = MinstdPoints(120, 12345);

template <class T>
class Clustering : public ::testing::Test {};
// Every test here runs once with float matrices and once with double matrices.
TYPED_TEST_SUITE(Clustering, FloatAndDouble);

// ---------------------------------------------------------------------------
// Sum of squares.

TYPED_TEST(Clustering, SumOfSquaresOnALine) {
  using T = TypeParam;
  // x = 0 1 3 7 8, d = |xi - xj|; {1,2} and {4,5} tie and {1,2} comes first.
  auto d = FromUpper<T>(5, {1, 3, 7, 8, 2, 6, 7, 4, 5, 1});
  // r.Members(k) and r[k] give fusion k, counting from 0.
  Records r(5);
  // false means the values are plain distances, which get squared. For {1, 2} at distance 1, the
  // level is 1^2 / 2 = 0.5.
  SumSqCluster(5, d.get(), r.get(), false);
  struct Expected {
    std::vector<int> members;
    int last;
    double level, criterion, b1, b2;
  };
  // Each row holds the members, lastOfFirstGroup (the last object of the first group in the member
  // list), the level, the criterion and the two branch lengths. {1, 2, 3} has level 42/9 =
  // 4.666667 and criterion 4.666667 - 0.5. Branch lengths are the fusion level minus each joined
  // group's level, so 4.666667 - 0.5 and 4.666667 - 0. For all five points about the mean 3.8, the
  // level is 50.8 and the criterion is 50.8 - 4.666667 - 0.5.
  const Expected expected[4] = {{{1, 2}, 1, 0.5, 0.5, 0.5, 0.5},
                                {{4, 5}, 4, 0.5, 0.5, 0.5, 0.5},
                                {{1, 2, 3}, 2, 4.666666667, 4.166666667, 4.166666667, 4.666666667},
                                {{1, 2, 3, 4, 5}, 3, 50.8, 45.63333333, 46.13333333, 50.3}};
  for (int k = 0; k < 4; ++k) {
    const Expected& e = expected[k];
    EXPECT_EQ(r.Members(k), e.members) << k;
    EXPECT_EQ(r[k].lastOfFirstGroup, e.last) << k;
    EXPECT_NEAR(r[k].level, e.level, 1e-6 * e.level) << k;
    EXPECT_NEAR(r[k].criterion, e.criterion, 1e-6 * e.criterion) << k;
    EXPECT_NEAR(r[k].branchLength1, e.b1, 1e-6 * e.level) << k;
    EXPECT_NEAR(r[k].branchLength2, e.b2, 1e-6 * e.level) << k;
  }
  // Given squared distances with the flag set: the same records.
  auto d2 = FromUpper<T>(5, {1, 9, 49, 64, 4, 36, 49, 16, 25, 1});
  Records r2(5);
  // true means the matrix already holds d^2; the run must match the first one exactly.
  SumSqCluster(5, d2.get(), r2.get(), true);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(r2.Members(k), r.Members(k));
    EXPECT_DOUBLE_EQ(r2[k].level, r[k].level);
  }
}

TYPED_TEST(Clustering, SumOfSquaresMatchesWardLinkage) {
  using T = TypeParam;
  // The 40 by 40 Euclidean distances of kX40, checked against the scipy ward linkage.
  auto d = EuclideanDistances<T>(40, 3, kX40);
  Records r(40);
  SumSqCluster(40, d.get(), r.get(), false);
  for (int k = 0; k < 39; ++k) {
    EXPECT_EQ(r.Mask(k), kWard[k].mask) << "step " << k;
    EXPECT_NEAR(r[k].level, kWard[k].level, 1e-6 * kWard[k].level) << "step " << k;
    EXPECT_NEAR(r[k].criterion, kWard[k].criterion, 1e-6 * kWard[k].criterion) << "step " << k;
    // The smallest member is listed first in every fusion.
    EXPECT_EQ(*std::min_element(r[k].members, r[k].members + r[k].nMembers), r[k].members[0]);
    if (std::is_same_v<T, double>) {  // stored at single precision, branch lengths from the stored level
      EXPECT_EQ(r[k].level, RoundToFloat(r[k].level));
      EXPECT_EQ(r[k].criterion, RoundToFloat(r[k].criterion));
    }
  }
}

// Two objects at distance 3 give level 3^2 / 2 = 4.5. The criterion and both branch lengths equal
// it, since single objects sit at level 0.
TYPED_TEST(Clustering, TwoObjectsAndEqualDistances) {
  using T = TypeParam;
  auto two = FromUpper<T>(2, {3});
  Records r(2);
  SumSqCluster(2, two.get(), r.get(), false);
  EXPECT_EQ(r.Members(0), (std::vector<int>{1, 2}));
  EXPECT_EQ(r[0].lastOfFirstGroup, 1);
  EXPECT_EQ(r[0].level, 4.5);
  EXPECT_EQ(r[0].criterion, 4.5);
  EXPECT_EQ(r[0].branchLength1, 4.5);
  EXPECT_EQ(r[0].branchLength2, 4.5);

  auto equal = FromUpper<T>(5, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  // 0 stands for SumSqCluster in this loop; 1, 2, 4 and 5 are linkage methods. With all distances
  // equal, every pair ties.
  for (int method : {0, 1, 2, 4, 5}) {
    Records e(5);
    if (method == 0)
      SumSqCluster(5, equal.get(), e.get(), false);
    else
      LinkageCluster(5, equal.get(), e.get(), true, false, method, true);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(e.Members(k)[k + 1], k + 2) << "method " << method << " step " << k;  // 1+2, then 3, 4, 5
  }
}

// ---------------------------------------------------------------------------
// Linkage.

TYPED_TEST(Clustering, LinkageMethodsOnFiveObjects) {
  using T = TypeParam;
  // The upper triangle, row by row: d12 = 2, d13 = 6, d14 = 10, d15 = 9, d23 = 5, d24 = 9, d25 =
  // 8, d34 = 4, d35 = 5, d45 = 3.
  const std::initializer_list<double> upper = {2, 6, 10, 9, 5, 9, 8, 4, 5, 3};
  struct Case {
    int method;
    double levels[4];
  };
  // Methods 1 (single), 2 (complete), 4 (average) and 5 (mcquitty) are paired this way with the
  // hclust tables. After {1, 2} at 2 and {4, 5} at 3, object 3 joins {4, 5} at min(4, 5) = 4, max
  // = 5 or mean 4.5. The last fusion is at the min 5, the max 10, or the mean 47/6 of the six
  // cross distances. Method 5 averages the two earlier values instead: (5.5 + 9) / 2 = 7.25.
  const Case cases[] = {{1, {2, 3, 4, 5}}, {2, {2, 3, 5, 10}}, {4, {2, 3, 4.5, 7.833333333}}, {5, {2, 3, 4.5, 7.25}}};
  const std::vector<std::vector<int>> fusions = {{1, 2}, {4, 5}, {3, 4, 5}, {1, 2, 3, 4, 5}};
  for (const Case& c : cases) {
    auto d = FromUpper<T>(5, upper);
    Records r(5);
    // The arguments after the records say the values are distances and not squared, then give the
    // method. The final true clusters a copy, which leaves d intact for the similarities built
    // next.
    LinkageCluster(5, d.get(), r.get(), true, false, c.method, true);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(r.Members(k), fusions[k]) << c.method;
      EXPECT_NEAR(r[k].level, c.levels[k], Tol<T>(c.levels[k])) << c.method;
      EXPECT_EQ(r[k].criterion, 0);  // not written
    }
    // Similarities 1 - d / 10: the same fusions at 1 - level / 10.
    OwnedMatrix<T> s(5, 5);
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) s[i][j] = static_cast<T>(1 - d[i][j] / 10);
    LinkageCluster(5, s.get(), r.get(), false, false, c.method, true);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(r.Members(k), fusions[k]) << c.method;
      EXPECT_NEAR(r[k].level, 1 - c.levels[k] / 10, Tol<T>(1)) << c.method;
    }
    // Squared distances with the flag: averages on the roots (R's average on
    // d^2 would give 4.527693 and 8.031189), single and complete report roots.
    auto sq = FromUpper<T>(5, upper);
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) sq[i][j] *= sq[i][j];
    // The true before the method says the values are squared distances.
    LinkageCluster(5, sq.get(), r.get(), true, true, c.method, true);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(r[k].level, c.levels[k], Tol<T>(c.levels[k])) << c.method;
  }
}

TYPED_TEST(Clustering, LinkageMatchesHclust) {
  using T = TypeParam;
  const std::pair<int, const Merge*> methods[] = {{1, kSingle}, {2, kComplete}, {4, kAverage}, {5, kMcquitty}};
  for (const auto& [method, merges] : methods) {
    // Rebuilt for each method, because the false last argument below lets the clustering consume
    // the matrix.
    auto d = EuclideanDistances<T>(40, 3, kX40);
    Records r(40);
    LinkageCluster(40, d.get(), r.get(), true, false, method, false);
    for (int k = 0; k < 39; ++k) {
      EXPECT_EQ(r.Mask(k), merges[k].mask) << "method " << method << " step " << k;
      EXPECT_NEAR(r[k].level, merges[k].height, Tol<T>(merges[k].height)) << "method " << method << " step " << k;
    }
  }
}

TYPED_TEST(Clustering, LinkageOnCopyOrConsumingTheMatrix) {
  using T = TypeParam;
  auto d = FromUpper<T>(5, {2, 6, 10, 9, 5, 9, 8, 4, 5, 3});
  auto original = FromUpper<T>(5, {2, 6, 10, 9, 5, 9, 8, 4, 5, 3});
  // Row pointers from before the runs, to check that the consuming run leaves each row in place.
  T* rows[5];
  for (int i = 0; i < 5; ++i) rows[i] = d[i];
  Records r(5);
  // Clustering a copy: d must come out unchanged.
  LinkageCluster(5, d.get(), r.get(), true, false, 4, true);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) EXPECT_EQ(d[i][j], original[i][j]);
  // Consuming the matrix: some of its upper triangle is overwritten during the run.
  LinkageCluster(5, d.get(), r.get(), true, false, 4, false);
  bool changed = false;
  for (int i = 0; i < 5; ++i)
    for (int j = i + 1; j < 5; ++j) changed = changed || d[i][j] != original[i][j];
  EXPECT_TRUE(changed);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d[i], rows[i]);  // the matrix is freed as allocated (ASan)
}

TYPED_TEST(Clustering, CutsMatchCutreeAndGiveExactlyGLabels) {
  using T = TypeParam;
  Records ward(40), average(40);
  auto d = EuclideanDistances<T>(40, 3, kX40);
  SumSqCluster(40, d.get(), ward.get(), false);
  // The average tree is built on a copy, so d stays as the reference distances.
  LinkageCluster(40, d.get(), average.get(), true, false, 4, true);
  std::vector<int> part(40);
  for (const CutTree& c : kCutTree) {
    // The labels must equal cutree's, which numbers the groups in the order their first objects
    // appear.
    GetClusterPartition(40, c.k, part.data(), c.ward ? ward.get() : average.get());
    EXPECT_EQ(part, std::vector<int>(c.labels, c.labels + 40)) << (c.ward ? "ward " : "average ") << c.k;
  }
  // Cuts by level (method 3) and by fusion order both give the labels 1..g.
  for (int method : {3, 4}) {
    ClusterPartitionCutter cutter(40, method == 3 ? ward.get() : average.get(), method);
    for (int g = 1; g <= 40; ++g) {
      cutter.Cut(g, part.data());
      // Indexed by labels 1 to 40. With every label between 1 and g, a count of g distinct labels
      // means each label in 1..g is used.
      std::vector<int> seen(41, 0);
      for (int label : part) {
        ASSERT_GE(label, 1);
        ASSERT_LE(label, g);
        seen[label] = 1;
      }
      EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), g);
    }
  }
}

// ---------------------------------------------------------------------------
// The clusterings against a direct transcription on matrices full of ties.

template <class T>
struct Fusion {
  std::vector<int> members;
  T value;
};

// Scans every pair at every step and moves the working matrix with the public
// update steps. method 3: least n_a n_b F / (n_a + n_b) with the centroid
// update; others: linkage.
template <class T>
std::vector<Fusion<T>> Transcription(int n, T** d, bool isDistance, int method) {
  OwnedMatrix<T> F(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) F[i][j] = method == 3 ? d[i][j] * d[i][j] : d[i][j];
  std::vector<int> sizes(n, 1);
  // Member lists of the groups at positions 0 to m - 1, kept in step with the positions of F.
  std::vector<std::vector<int>> lists;
  for (int i = 0; i < n; ++i) lists.push_back({i + 1});
  const T largest = std::numeric_limits<T>::max();
  std::vector<Fusion<T>> out;
  for (int m = n; m > 1; --m) {
    int a = 0, b = 1;
    // Starts beyond any finite value, so the first pair with a finite value wins.
    T best = isDistance ? largest : -largest;
    for (int i = 0; i < m; ++i)
      for (int j = i + 1; j < m; ++j) {
        const T v =
            method == 3 ? static_cast<T>(sizes[i] * sizes[j]) * F[i][j] / static_cast<T>(sizes[i] + sizes[j]) : F[i][j];
        // The strict comparison keeps the first of tied pairs in row-major order, smallest i and
        // then smallest j. The clusterings must break ties the same way.
        if (isDistance ? v < best : v > best) best = v, a = i, b = j;
      }
    // The recorded value is the criterion for method 3 and the fused pair's entry otherwise.
    Fusion<T> f{lists[a], method == 3 ? best : F[a][b]};
    f.members.insert(f.members.end(), lists[b].begin(), lists[b].end());
    out.push_back(f);
    // The update steps write the fused group into position a and move every position after b down
    // by one, so the two lines below do the same to lists.
    if (method == 3)
      FusionMatrix(m, sizes.data(), a, b, F.get(), true);
    else
      LinkageFusion(m, sizes.data(), a, b, F.get(), isDistance, method);
    lists[a] = f.members;
    lists.erase(lists.begin() + b);
  }
  return out;
}

TYPED_TEST(Clustering, FusionOrderEqualsTheDirectScanWithTies) {
  using T = TypeParam;
  const int n = 30;
  // A fixed seed for a linear congruential generator, so every run sees the same matrices.
  unsigned state = 7;
  for (int trial = 0; trial < 6; ++trial) {
    OwnedMatrix<T> d(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        state = state * 1103515245u + 12345u;
        // Bits 16 and up pick one of four values for each of the 435 pairs.
        d[i][j] = static_cast<T>(1 + (state >> 16) % 4);  // values 1..4: many ties
      }
    for (int method : {1, 2, 3, 4, 5})
      for (bool isDistance : {true, false}) {
        // The sum of squares is run on distances only.
        if (method == 3 && !isDistance) continue;
        const auto expected = Transcription(n, d.get(), isDistance, method);
        Records r(n);
        if (method == 3)
          SumSqCluster(n, d.get(), r.get(), false);
        else
          LinkageCluster(n, d.get(), r.get(), isDistance, false, method, true);
        for (int k = 0; k < n - 1; ++k) {
          ASSERT_EQ(r.Members(k), expected[k].members) << "method " << method << " step " << k;
          const double value = method == 3 ? r[k].criterion : r[k].level;
          // The criterion is compared after rounding the transcription's value the way
          // SumSqCluster stores it. Every member list and every linkage level must match exactly.
          const double want = method == 3 ? SumSqPrecision<T>::Record(expected[k].value) : expected[k].value;
          ASSERT_EQ(value, want) << "method " << method << " step " << k;
        }
      }
  }
}

TYPED_TEST(Clustering, NotANumberStillFusesEveryGroup) {
  using T = TypeParam;
  // Every comparison with NaN is false, so no pair ever beats the starting value. Each clustering
  // must still make n - 1 fusions, here adding the objects in turn to the group of object 1.
  const T nan = std::numeric_limits<T>::quiet_NaN();
  OwnedMatrix<T> d(4, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) d[i][j] = nan;
  Records a(4), b(4);
  SumSqCluster(4, d.get(), a.get(), false);
  LinkageCluster(4, d.get(), b.get(), false, false, 1, true);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(a.Members(k)[0], 1);
    EXPECT_EQ(b.Members(k)[0], 1);
    EXPECT_EQ(a[k].nMembers, k + 2);
    EXPECT_EQ(b[k].nMembers, k + 2);
  }
  Records none(1);  // fewer than 2 objects: nothing to fill
  SumSqCluster(1, d.get(), none.get(), false);
  EXPECT_EQ(none.size(), 0);
}

// ---------------------------------------------------------------------------
// Restrained sum of squares, centroid clustering, update steps.

TYPED_TEST(Clustering, RestrainedFusesAdjacentGroupsThenGoesOn) {
  using T = TypeParam;
  // x = 0 1 10, objects 1 and 2 not adjacent: {2,3} first (40.5), then all.
  auto d = FromUpper<T>(3, {1, 10, 9});
  // d12 = 1, d13 = 10, d23 = 9, and only the pairs 1-3 and 2-3 are adjacent. The close pair {1, 2}
  // is barred, so {2, 3} fuses at 9^2 / 2 = 40.5. All three about the mean 11/3 then give (121 +
  // 64 + 361) / 9 = 182/3, and a criterion of 182/3 - 40.5.
  auto adjacency = FromUpper<int>(3, {0, 1, 1});
  Records r(3);
  SumSqClusterRestrained(3, d.get(), adjacency.get(), r.get(), false);
  EXPECT_EQ(r.Members(0), (std::vector<int>{2, 3}));
  EXPECT_NEAR(r[0].level, 40.5, Tol<T>(40.5));
  EXPECT_EQ(r.Members(1), (std::vector<int>{1, 2, 3}));
  EXPECT_NEAR(r[1].level, 182.0 / 3, Tol<T>(60.67));
  EXPECT_NEAR(r[1].criterion, 20.16666667, Tol<T>(20.17));
  EXPECT_EQ(adjacency[0][1], 0);  // the caller's adjacency is not changed

  // x = 0 1 10 11 in two unconnected pairs: after them no adjacent pair is
  // left and the last fusion is made among all groups.
  auto d4 = FromUpper<T>(4, {1, 10, 11, 9, 10, 1});
  // Only the pairs 1-2 and 3-4 are adjacent. The final level is the sum of squares of 0 1 10 11
  // about 5.5: 30.25 + 20.25 + 20.25 + 30.25 = 101.
  auto pairs = FromUpper<int>(4, {1, 0, 0, 0, 0, 1});
  Records r4(4);
  SumSqClusterRestrained(4, d4.get(), pairs.get(), r4.get(), false);
  EXPECT_EQ(r4.Members(0), (std::vector<int>{1, 2}));
  EXPECT_EQ(r4.Members(1), (std::vector<int>{3, 4}));
  EXPECT_EQ(r4.Members(2), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_NEAR(r4[2].level, 101, Tol<T>(101));
}

TYPED_TEST(Clustering, CentroidClusteringIntoAFlatArray) {
  using T = TypeParam;
  auto d = FromUpper<T>(5, {1, 3, 7, 8, 2, 6, 7, 4, 5, 1});
  // For each fusion the flat array holds the level, the count and the members. Five objects need 4
  // levels, 4 counts and 2 + 2 + 3 + 5 members, 20 entries in all.
  std::vector<T> out(AvLinkClusterCapacity(5), T(-1));
  AvLinkCluster(5, d.get(), out.data(), true, false);
  // R hclust "centroid" on d^2, square roots: 1 1 2.5 6.166667.
  const double expected[] = {1, 2, 1, 2, 1, 2, 4, 5, 2.5, 3, 1, 2, 3, 6.166666667, 5, 1, 2, 3, 4, 5};
  // {1, 2} and {4, 5} fuse at 1. Object 3 lies 2.5 from the centroid 0.5 of {1, 2}. Then the
  // centroids 4/3 and 7.5 are 6.166667 apart.
  for (int k = 0; k < 20; ++k) EXPECT_NEAR(out[k], expected[k], Tol<T>(expected[k])) << k;
  EXPECT_EQ(d[0][1], T(1));  // not changed

  // Similarities all below 0 still fuse (the search starts below them).
  auto s = FromUpper<T>(3, {-3, -1, -2});
  // s12 = -3, s13 = -1, s23 = -2: the largest, -1, fuses objects 1 and 3 first.
  AvLinkCluster(3, s.get(), out.data(), false, false);
  EXPECT_EQ(out[0], T(-1));
  EXPECT_EQ(out[1], T(2));
  EXPECT_EQ(out[2], T(1));
  EXPECT_EQ(out[3], T(3));
}

TYPED_TEST(Clustering, UpdateStepsMoveRowsAndColumns) {
  using T = TypeParam;
  // Four groups of sizes 1, 2, 1, 3; fuse positions 1 and 2.
  auto F = FromUpper<T>(4, {4, 8, 12, 2, 6, 10});
  std::vector<int> sizes = {1, 2, 1, 3};
  LinkageFusion(4, sizes.data(), 1, 2, F.get(), true, 4);
  EXPECT_EQ(sizes, (std::vector<int>{1, 3, 3, 3}));
  EXPECT_NEAR(F[0][1], (2 * 4 + 8) / 3.0, Tol<T>(5.33));  // UPGMA of 4 (size 2) and 8 (size 1)
  EXPECT_NEAR(F[1][2], (2 * 6 + 10) / 3.0, Tol<T>(7.33));
  // The former F03 = 12 is now F02, unchanged by the fusion.
  EXPECT_EQ(F[0][2], T(12));

  auto G = FromUpper<T>(4, {4, 8, 12, 2, 6, 10});
  sizes = {1, 2, 1, 3};
  // With true, the centroid update on squared distances is n_a/n F_ka + n_b/n F_kb - n_a n_b/n^2
  // F_ab, with n = 3 here.
  FusionMatrix(4, sizes.data(), 1, 2, G.get(), true);
  EXPECT_EQ(sizes, (std::vector<int>{1, 3, 3, 3}));
  // (2/3) 4 + (1/3) 8 - (2/9) 2 and (2/3) 6 + (1/3) 10 - (2/9) 2.
  EXPECT_NEAR(G[0][1], 16 / 3.0 - 4 / 9.0, Tol<T>(5));
  EXPECT_NEAR(G[1][2], 22 / 3.0 - 4 / 9.0, Tol<T>(7));
  auto S = FromUpper<T>(3, {0.5, 0.2, 0.4});  // similarities: e = (1 - 0.5) / 4
  std::vector<int> ones = {1, 1, 1};
  FusionMatrix(3, ones.data(), 0, 1, S.get(), false);
  EXPECT_NEAR(S[0][1], 0.3 + 0.125, Tol<T>(1));

  // Only a12 and a24 are set. Fusing positions 0 and 1 joins objects 1 and 2, and the fused group
  // inherits object 2's link to object 4, which now sits at position 2. The sizes are not used.
  auto A = FromUpper<int>(4, {1, 0, 0, 0, 1, 0});
  std::vector<int> unused = {1, 1, 1, 1};
  TopologyFusion(4, unused.data(), 0, 1, A.get());
  EXPECT_EQ(A[0][1], 0);  // groups 3 and 4 are now positions 1 and 2
  EXPECT_EQ(A[0][2], 1);  // 2 was adjacent to 4
  EXPECT_EQ(unused, (std::vector<int>{1, 1, 1, 1}));
  // The first position must be the smaller one; 2 then 1 is refused.
  EXPECT_THROW(TopologyFusion(4, unused.data(), 2, 1, A.get()), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// Hierarchical factorial clustering.

TYPED_TEST(Clustering, HierarchicalFactorialMatchesTheTranscript) {
  using T = TypeParam;
  // Five rows of five values; r[k].component1 is read at five entries below.
  auto X = Matrix<T>({{1, 2, 3, 4, 5}, {2, 4, 6, 8, 11}, {5, 3, 4, 1, 2}, {0, 1, 0, 2, 1}, {3, 1, 4, 1, 5}});
  Records r(5, 5);
  HierFactorialClustering(5, 5, X.get(), r.get());
  struct Step {
    std::vector<int> members;
    double level, criterion, norm;
  };
  // In this table the criterion equals the squared norm of component1, e.g. 1.412760845^2 =
  // 1.995893.
  const Step steps[4] = {{{1, 2}, 0.004106793532, 1.995893206, 1.412760845},
                         {{3, 4}, 0.05508881748, 1.944911183, 1.394600725},
                         {{1, 2, 3, 4}, 0.6367087503, 3.304095639, 1.81771715},
                         {{1, 2, 3, 4, 5}, 0.9999421387, 3.3041535, 1.817733066}};
  const double tol = std::is_same_v<T, float> ? 2e-6 : 1e-9;
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(r.Members(k), steps[k].members) << k;
    EXPECT_NEAR(r[k].level, steps[k].level, tol) << k;
    EXPECT_NEAR(r[k].criterion, steps[k].criterion, tol * 4) << k;
    double norm = 0;
    for (int j = 0; j < 5; ++j) norm += r[k].component1[j] * r[k].component1[j];
    EXPECT_NEAR(std::sqrt(norm), steps[k].norm, tol * 4) << k;
    // The first two entries of eigenVector1 form a unit vector.
    EXPECT_NEAR(std::hypot(r[k].eigenVector1[0], r[k].eigenVector1[1]), 1, tol) << k;
    if (std::is_same_v<T, float>) {  // every stored value rounded to single precision
      for (double v : {r[k].level, r[k].criterion, r[k].eigenVector1[0], r[k].eigenVector1[1], r[k].eigenVector2[0],
                       r[k].eigenVector2[1], r[k].component1[k], r[k].component2[k]})
        EXPECT_EQ(v, RoundToFloat(v)) << k;
    }
  }
  // A row that is a positive multiple of another fuses first, at 0.
  auto M = Matrix<T>({{3, 1, 2}, {1, 2, 3}, {2, 4, 6}});
  Records m(3, 3);
  HierFactorialClustering(3, 3, M.get(), m.get());
  EXPECT_EQ(m.Members(0), (std::vector<int>{2, 3}));
  EXPECT_NEAR(m[0].level, 0, 1e-6);
}

}  // namespace

}  // namespace groups_clustering_test
