/*
 * Builds and owns every array of a joint permutation test record, from named blocks of a text
 * fixture or from a seeded SplitMix64 generator. Reference reads the cached blocks, while Random
 * and the builders layered on it fill the arrays directly. Each builder ends with Resemblances,
 * which computes the community distance matrices DE, DY and DZ, then Link, which points the record
 * at every owned array. The record holds raw pointers, so Link must run again after any array is
 * reallocated; Finish and KeepFirstCommunities do both steps.
 */
#include "joint_fixture.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "functional/phylogeny_composition.hpp"
#include "resemblance/distances.hpp"

namespace {

// The column count comes from the first row, so every row must be at least that long; an empty
// Rows gives a 0 x 0 matrix.
template <class T>
OwnedMatrix<T> FromRows(const Rows& rows) {
  const int r = static_cast<int>(rows.size());
  const int c = r > 0 ? static_cast<int>(rows[0].size()) : 0;
  OwnedMatrix<T> m(r, c);
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j) m[i][j] = static_cast<T>(rows[i][j]);
  return m;
}

// Each block is a header line "name rows cols" followed by exactly `rows` value lines. Blank and
// '#' lines are skipped only between blocks. A repeated name overwrites the earlier block, and a
// short value line leaves its remaining cells 0.
std::map<std::string, Rows> Load() {
  const std::string path = std::string(VELDRA_SOURCE_DIR) + "/tests/reference/functional2_fixture.txt";
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::map<std::string, Rows> blocks;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream head(line);
    std::string name;
    int rows = 0, cols = 0;
    head >> name >> rows >> cols;
    Rows m(rows, std::vector<double>(cols));
    for (int i = 0; i < rows; ++i) {
      std::getline(file, line);
      std::istringstream values(line);
      for (int j = 0; j < cols; ++j) values >> m[i][j];
    }
    blocks[name] = m;
  }
  return blocks;
}

}  // namespace

const std::map<std::string, Rows>& JointFixtureBlocks() {
  // The file is read once, on the first call; if Load throws, the initialisation is retried on the
  // next call.
  static const std::map<std::string, Rows> blocks = Load();
  return blocks;
}

const char* const kJointNames[22] = {"XE",   "TE",   "XE.T", "RE",    "XE.TR", "TY",   "TZ",  "XY",
                                     "XZ",   "XY.T", "XZ.T", "BF",    "FE",    "PE",   "PT",  "PX",
                                     "PX.T", "TE.P", "XE.P", "XE.TP", "PE.T",  "PE.X"};

// Indices below kTraitStatistics read ro and the rest read roPhyl from its start, so s =
// kTraitStatistics gives roPhyl[0].
double RecordStatistic(const PermTest_FunctionalPhyl_Correl_Input& in, int s) {
  return s < kTraitStatistics ? in.ro[s] : in.roPhyl[s - kTraitStatistics];
}

double RecordProbability(const PermTest_FunctionalPhyl_Correl_Input& in, int s) {
  return s < kTraitStatistics ? in.prob[s] : in.probPhyl[s - kTraitStatistics];
}

// One SplitMix64 step: the state advances by a fixed increment, then the result is mixed by shifts
// and multiplies.
std::uint64_t TestData::Next() {
  std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The top 53 bits scaled by 2^-53 give an exact double in [0, 1).
double TestData::Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

// Because Uniform is below 1, the result lies in 0 .. k-1; for k = 10, 0.97 gives 9, and k = 0
// always gives 0.
int TestData::Below(int k) { return static_cast<int>(Uniform() * k); }

JointData JointData::Reference(const JointOptions& o) {
  const auto& b = JointFixtureBlocks();
  JointData d;
  d.B = FromRows<float>(b.at(o.missing ? "B_mv" : "B"));
  d.E = FromRows<double>(b.at(o.missing ? "E_mv" : "E"));
  d.W = FromRows<double>(b.at("W"));
  d.Y = FromRows<double>(b.at("Y"));
  d.Z = FromRows<double>(b.at("Z"));
  d.U = FromRows<double>(b.at("U"));
  d.Sb = FromRows<float>(b.at("Sb"));
  d.Sf = FromRows<double>(b.at("Sf"));
  d.Q = FromRows<double>(b.at("Q"));
  d.phylVar = FromRows<float>(b.at("phylVar"));
  // The dimensions follow the loaded blocks rather than the options.
  d.c = d.W.rows();
  d.n = d.W.cols();
  d.t = d.B.cols();
  d.g = d.U.cols();
  d.e = d.E.cols();
  d.x = d.Q.cols();
  d.f = d.phylVar.cols();
  d.selection = OwnedVector<int>(d.t);
  for (int j = 0; j < d.t; ++j) d.selection[j] = 1;
  d.nesting = OwnedVector<int>(d.n);
  // The nesting pattern repeats every 8 OTUs; OTU 9 takes groups[1] = 1.
  const int groups[8] = {1, 1, 2, 2, 1, 2, 1, 2};
  for (int k = 0; k < d.n; ++k) d.nesting[k] = groups[k % 8];
  d.Resemblances();
  d.Link(o);
  return d;
}

JointData JointData::Random(std::uint64_t seed, int c, int n, int t, int g, int e, int x, int f, double occupancy,
                            bool missing, const JointOptions& o) {
  TestData r(seed);
  JointData d;
  d.c = c, d.n = n, d.t = t, d.g = g, d.e = e, d.x = x, d.f = f;
  d.selection = OwnedVector<int>(t);
  // With 3 or more traits the last one is unselected, and its B cells stay 0.
  for (int j = 0; j < t; ++j) d.selection[j] = (t >= 3 && j == t - 1) ? 0 : 1;
  d.B = OwnedMatrix<float>(n, t);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < t; ++j) {
      // Trait 0 is 0 or 1; the others run from 0.0 to 4.9 in steps of 0.1. -999 marks a missing
      // cell.
      float v = j == 0 ? static_cast<float>(r.Below(2)) : static_cast<float>(r.Below(50)) / 10.0f;
      if (missing && j > 0 && r.Uniform() < 0.05) v = -999;
      d.B[k][j] = d.selection[j] == 1 ? v : 0.0f;
    }
  d.W = OwnedMatrix<double>(c, n);
  for (int i = 0; i < c; ++i)
    for (int k = 0; k < n; ++k)
      if (r.Uniform() < occupancy) d.W[i][k] = 1 + r.Below(9);
  for (int k = 0; k < n; ++k) d.W[k % c][k] = 1 + r.Below(9);  // every OTU somewhere
  for (int i = 0; i < c; ++i) d.W[i][(i + 1) % n] = 1 + r.Below(9);  // two OTUs at least
  d.E = OwnedMatrix<double>(c, e);
  for (int i = 0; i < c; ++i)
    for (int j = 0; j < e; ++j) d.E[i][j] = (missing && i == 1 && j == 0) ? -999 : r.Below(100) / 10.0;
  d.Y = OwnedMatrix<double>(c, n);
  d.Z = OwnedMatrix<double>(c, n);
  for (int i = 0; i < c; ++i)
    for (int k = 0; k < n; ++k) {
      d.Y[i][k] = r.Uniform();
      d.Z[i][k] = r.Uniform();
    }
  d.U = OwnedMatrix<double>(n, g);
  for (int k = 0; k < n; ++k) {
    double total = 0;
    // Each cell starts at 0.05 or more, so after dividing by the row total every row of U sums to
    // 1 with no zero cell.
    for (int j = 0; j < g; ++j) total += (d.U[k][j] = 0.05 + r.Uniform());
    for (int j = 0; j < g; ++j) d.U[k][j] /= total;
  }
  d.Sb = OwnedMatrix<float>(n, n);
  d.Sf = OwnedMatrix<double>(n, n);
  for (int a = 0; a < n; ++a) {
    // Sb's diagonal is 1; Sf's diagonal is left as allocated. Both are filled symmetrically from
    // one draw per pair.
    d.Sb[a][a] = 1;
    for (int b = a + 1; b < n; ++b) {
      d.Sb[a][b] = d.Sb[b][a] = static_cast<float>(0.05 + 0.9 * r.Uniform());
      d.Sf[a][b] = d.Sf[b][a] = 0.1 + 0.9 * r.Uniform();
    }
  }
  d.Q = OwnedMatrix<double>(n, x);
  // Each OTU belongs to exactly one taxon drawn at random; with x = 0 Q stays empty.
  for (int k = 0; k < n && x > 0; ++k) d.Q[k][r.Below(x)] = 1;
  d.phylVar = OwnedMatrix<float>(n, f);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < f; ++j) d.phylVar[k][j] = static_cast<float>(2 * r.Uniform() - 1);
  d.nesting = OwnedVector<int>(n);
  // The nesting groups cycle 1, 2, 3 over the OTUs.
  for (int k = 0; k < n; ++k) d.nesting[k] = 1 + k % 3;
  d.Resemblances();
  d.Link(o);
  return d;
}

JointData JointData::NestedPhylogeny(std::uint64_t seed, int c, int n, int t, int g, int e, const JointOptions& o) {
  // The taxa count is set to g; the Q built here is replaced below.
  JointData d = Random(seed, c, n, t, g, e, g, 5, 0.25, true, o);
  for (int i = 0; i < c; ++i) {
    double total = 0;
    for (int k = 0; k < n; ++k) total += d.W[i][k];
    for (int k = 0; k < n; ++k) d.W[i][k] /= total;
  }
  const auto level = [](int a, int b) {  // the rank of the two OTUs' nearest common taxon
    int rank = 0;
    // The rank counts how many of the block sizes 1, 4, 20 and 40 put a and b in different blocks.
    // For a = 0 and b = 5 it is 2, so Sf is 0.5; a == b gives 0.
    for (int size : {1, 4, 20, 40}) rank += a / size != b / size ? 1 : 0;
    return rank;
  };
  std::vector<int> taxon(n);
  for (int a = 0; a < n; ++a) {
    taxon[a] = a % g + 1;
    for (int b = 0; b < n; ++b) d.Sf[a][b] = level(a, b) / 4.0;
  }
  PhylogenyCompositionRule rule;
  rule.dissimilarities = true;
  PhylogenyComposition<double> composition;
  // Q is formed from the normalised W and the Sf just set, so both steps must come first. DE, DY
  // and DZ from Random still hold, since E, Y and Z are unchanged.
  BuildPhylogenyComposition(c, n, g, d.W.get(), d.Sf.get(), taxon.data(), rule, composition);
  d.Q = std::move(composition.Q);
  JointOptions dissimilar = o;
  dissimilar.SfIsDissimilarity = true;
  d.Link(dissimilar);
  return d;
}

// Neither Resemblances nor Link runs here, and x and f stay 0, so the caller must call Finish
// before using in().
JointData JointData::Blank(int c, int n, int t, int g, int e) {
  JointData d;
  d.c = c, d.n = n, d.t = t, d.g = g, d.e = e;
  d.B = OwnedMatrix<float>(n, t);
  d.W = OwnedMatrix<double>(c, n);
  d.U = OwnedMatrix<double>(n, g);
  d.Sb = OwnedMatrix<float>(n, n);
  d.E = OwnedMatrix<double>(c, e);
  d.Y = OwnedMatrix<double>(c, n);
  d.Z = OwnedMatrix<double>(c, n);
  d.selection = OwnedVector<int>(t);
  for (int j = 0; j < t; ++j) d.selection[j] = 1;
  d.nesting = OwnedVector<int>(n);
  return d;
}

JointData JointData::WithoutT(std::uint64_t seed, int c, int n, int otus, int communities, const JointOptions& o,
                              bool oneEach) {
  // The shape is fixed at 4 traits, the last unselected, with 4 types, 3 variables, 4 taxa and 3
  // phylogenetic variables.
  JointData d = Random(seed, c, n, 4, 4, 3, 4, 3, 0.5, false, o);
  for (int i = 0; i < c; ++i)
    for (int j = 0; j < d.e; ++j) d.E[i][j] = static_cast<float>(d.E[i][j]);  // the variables as floats hold them
  TestData r(seed + 1);
  // The last `otus` OTUs get -999 in every selected trait.
  for (int k = n - otus; k < n; ++k)
    for (int j = 0; j < d.t; ++j)
      if (d.selection[j] == 1) d.B[k][j] = -999;
  for (int i = 0; i < c; ++i)
    for (int k = 0; k < n; ++k) {
      const bool otuWithout = k >= n - otus, communityWithout = i >= c - communities;
      // OTUs without traits stay only in the last communities, and those communities hold only
      // them.
      if (otuWithout != communityWithout) d.W[i][k] = 0;
    }
  for (int i = c - communities; i < c; ++i) {
    if (oneEach) std::fill(d.W[i], d.W[i] + n, 0.0);
    // Each of these communities gets at least the OTU n - otus + i mod otus; with oneEach its row
    // is cleared first, so that OTU is its only one.
    d.W[i][n - otus + i % otus] = 1 + r.Below(9);
    if (!oneEach) d.W[i][n - otus + (i + 1) % otus] = 1 + r.Below(9);
  }
  // Finish runs before the env fields are set, because Link resets the whole record; a later Link
  // drops them again.
  d.Finish(o);
  d.envData = OwnedMatrix<float>(c, d.e);
  for (int i = 0; i < c; ++i)
    for (int j = 0; j < d.e; ++j) d.envData[i][j] = static_cast<float>(d.E[i][j]);
  d.envTypes.assign(static_cast<std::size_t>(d.e), 1);
  d.in_.envData = d.envData.get();
  d.in_.envTypes = d.envTypes.data();
  d.in_.envRule.kind = EcosystemKind::kQuantitativeDifferentUnits;
  return d;
}

void JointData::Finish(const JointOptions& o) {
  Resemblances();
  Link(o);
}

void JointData::KeepFirstCommunities(int kept, const JointOptions& o) {
  // Only these four matrices have community rows cut; kept must not exceed c.
  for (OwnedMatrix<double>* m : {&W, &E, &Y, &Z}) {
    OwnedMatrix<double> rows(kept, m->cols());
    for (int i = 0; i < kept; ++i)
      for (int j = 0; j < m->cols(); ++j) rows[i][j] = (*m)[i][j];
    *m = std::move(rows);
  }
  c = kept;
  Finish(o);
}

void JointData::Resemblances() {
  if (DE.rows() != c) {  // the record keeps pointing at matrices of the same size
    DE = OwnedMatrix<double>(c, c);
    DY = OwnedMatrix<double>(c, c);
    DZ = OwnedMatrix<double>(c, c);
  }
  EucliDistMV(c, e, E.get(), DE.get());
  EucliDistMV(c, n, Y.get(), DY.get());
  EucliDistMV(c, n, Z.get(), DZ.get());
}

void JointData::Link(const JointOptions& o) {
  // The outputs are reallocated on every call, so earlier results are dropped.
  T = OwnedMatrix<double>(c, t);
  X = OwnedMatrix<double>(c, g);
  P = OwnedMatrix<double>(c, x);
  R = OwnedVector<double>(c);
  Rf = OwnedVector<double>(c);
  PermTest_FunctionalPhyl_Correl_Input& in = in_;
  in = PermTest_FunctionalPhyl_Correl_Input{};
  in.nIter = o.nIter;
  in.nTraits = t;
  in.traitSelection = selection.get();
  in.nOTU = n;
  in.nTypes = g;
  in.nTaxa = x;
  in.nEnv = e;
  in.nComm = c;
  in.nPhylVar = f;
  in.B = B.get();
  in.Sb = Sb.get();
  // Without a phylogeny, phylVar, Sf and Q are passed as null.
  in.phylVar = o.phylogeny ? phylVar.get() : nullptr;
  in.Sf = o.phylogeny ? Sf.get() : nullptr;
  in.E = E.get();
  in.U = U.get();
  in.Q = o.phylogeny ? Q.get() : nullptr;
  in.W = W.get();
  in.DE = DE.get();
  in.DY = DY.get();
  in.DZ = DZ.get();
  in.Y = Y.get();
  in.Z = Z.get();
  in.reseOpt = o.reseOpt;
  in.corrMeasure = o.measure;
  in.overfitFactor = o.overfitFactor;
  in.weightedNullModel = o.weightedNullModel;
  in.phylogeny = o.phylogeny;
  in.SfIsDissimilarity = o.SfIsDissimilarity;
  in.sqrtRaoTraits = o.sqrtRaoTraits;
  in.sqrtRaoPhyl = o.sqrtRaoPhyl;
  in.restrictPermutation = o.restrictPermutation;
  in.nesting = nesting.get();
  in.keepOutputs = o.keepOutputs;
  in.twoTailed = o.twoTailed;
  in.T = T.get();
  in.X = X.get();
  in.P = P.get();
  in.R = R.get();
  in.Rf = Rf.get();
}
