/*
 * Turns the flat value lists read from raw data files into the session's matrices: traits,
 * communities (W), ecosystem variables (E) and the phylogeny (F). It checks values against their
 * kinds and names the file and line of an offending value through RefuseRawValue. Readers take
 * values in file order, so a value's index k is also the key LineOf(k) uses to find its line.
 */
#include "session/raw_data_import.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/missing.hpp"
#include "base/recovery.hpp"

namespace {

// Negative counts become 0, so loops and size checks run empty on them.
std::size_t Extent(int n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

}  // namespace

// Values are in file order. For example, with rows 2 and cols 3 and the file holding a b c d e f,
// fileRowsAreColumns gives m[0] = a c e and m[1] = b d f (values[j*nr+i]); otherwise m[0] = a b c.
OwnedMatrix<float> MatrixFromFile(const std::vector<float>& values, int rows, int cols, bool fileRowsAreColumns) {
  const std::size_t nr = Extent(rows), nc = Extent(cols);
  // Values beyond rows*cols are ignored.
  Require(values.size() >= nr * nc, "MatrixFromFile: fewer values than the matrix holds");
  OwnedMatrix<float> m(rows, cols);
  for (std::size_t i = 0; i < nr; ++i)
    for (std::size_t j = 0; j < nc; ++j)
      m[static_cast<int>(i)][j] = fileRowsAreColumns ? values[j * nr + i] : values[i * nc + j];
  return m;
}

OwnedMatrix<float> TraitsFromFile(const std::vector<float>& values, int otus, int traits, TraitLayout layout) {
  return MatrixFromFile(values, otus, traits, layout == TraitLayout::kTraitsAsRows);
}

// Summed in long long so that many large counts cannot overflow; a negative count adds 0.
long long VectorLayoutValueCount(std::span<const int> otusPerCommunity) {
  long long sum = 0;
  for (int n : otusPerCommunity) sum += std::max(n, 0);
  return sum;
}

OwnedMatrix<float> CommunitiesFromFile(const std::vector<float>& values, int otus, int communities,
                                       CommunityLayout layout, std::span<const int> otusPerCommunity) {
  // In the vector layout, each community's OTUs are the rows that follow the previous community's.
  // For example, counts 2, 1 with values x y z give W[0][0]=x, W[1][0]=y and W[2][1]=z; every
  // other cell keeps the value the matrix was made with.
  if (layout != CommunityLayout::kVector)
    return MatrixFromFile(values, otus, communities, layout == CommunityLayout::kCommunitiesAsRows);
  Require(otusPerCommunity.size() >= Extent(communities), "CommunitiesFromFile: a count per community");
  const std::span<const int> counts = otusPerCommunity.first(Extent(communities));
  const long long total = VectorLayoutValueCount(counts);
  // Bounding the total by otus keeps row inside W, and bounding it by values.size() keeps
  // values[row] in range.
  Require(total <= static_cast<long long>(Extent(otus)) && static_cast<std::size_t>(total) <= values.size(),
          "CommunitiesFromFile: more OTUs per community than OTUs or values");
  OwnedMatrix<float> W(otus, communities);
  std::size_t row = 0;
  for (int c = 0; c < communities; ++c)
    for (int k = 0; k < counts[static_cast<std::size_t>(c)]; ++k, ++row) W[static_cast<int>(row)][c] = values[row];
  return W;
}

OwnedMatrix<float> EnvironmentFromFile(const std::vector<float>& values, int communities, int variables,
                                       EnvironmentLayout layout) {
  return MatrixFromFile(values, communities, variables, layout == EnvironmentLayout::kByVariables);
}

OwnedMatrix<double> PhylogenySimilaritiesFromFile(RawDataFile& file, int otus, PhylogenyForm form) {
  const std::size_t n = static_cast<std::size_t>(otus > 0 ? otus : 0);
  const bool half = form == PhylogenyForm::kLowerSimilarities;
  // n=3 takes 6 values in the lower-half form and 9 otherwise.
  const std::size_t count = half ? n * (n + 1) / 2 : n * n;
  // A file that cannot hold count values is refused as too short before any value is read.
  if (!file.MayHold(count)) file.RefuseTooShort(count, "values of the phylogenetic matrix");
  std::vector<double> values = file.Values<double>(count, "values of the phylogenetic matrix");
  // Fills one-sided missing pairs and checks the diagonal before the matrix is built.
  CheckPhylogenyPairs(file.Name(), file.LastValueLines(), n, form, values);
  if (half) return SymmetricFromLowerHalf(values, otus);
  OwnedMatrix<double> F(otus, otus);
  for (std::size_t i = 0; i < n; ++i) std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(i * n), n, F[i]);
  // Full distances become similarities 1 - d/greatest. With greatest 4, a distance of 1 gives 0.75
  // and the diagonal's 0 gives 1.
  if (form != PhylogenyForm::kFullDistances) return F;
  double greatest = 0.0;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i; j < n; ++j)
      if (!IsMissing(F[i][j]) && F[i][j] > greatest) greatest = F[i][j];
  // A greatest distance of 0 would make the division below by zero.
  if (greatest <= 0.0)
    RefuseRawValue(file.Name(), file.LastValueLines().FirstLine(),
                   "every phylogenetic distance on or above the diagonal is 0; they cannot become similarities.");
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j)
      if (!IsMissing(F[i][j])) F[i][j] = 1.0 - F[i][j] / greatest;
  return F;
}

// Rows of the lower half come one after another. For n=3 and values a b c d e f: row 0 is a, row 1
// is b c, row 2 is d e f. The mirroring then sets F[0][1]=b, F[0][2]=d and F[1][2]=e.
OwnedMatrix<double> SymmetricFromLowerHalf(const std::vector<double>& lowerByRows, int n) {
  const std::size_t size = Extent(n);
  Require(lowerByRows.size() >= size * (size + 1) / 2, "SymmetricFromLowerHalf: fewer values than the half holds");
  OwnedMatrix<double> F(n, n);
  std::size_t at = 0;
  for (std::size_t i = 0; i < size; ++i)
    for (std::size_t j = 0; j <= i; ++j) F[static_cast<int>(i)][j] = lowerByRows[at++];
  for (std::size_t i = 0; i < size; ++i)
    for (std::size_t j = 0; j < i; ++j) F[static_cast<int>(j)][i] = F[static_cast<int>(i)][j];
  return F;
}

// The maximum is taken over the diagonal and the cells above it, starting from 0. A matrix whose
// maximum is at most 1 is left as it is, and the result says whether it was divided.
bool NormaliseByMaximum(double** D, int n) {
  double dMax = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) dMax = std::max(dMax, D[i][j]);
  if (dMax <= 1) return false;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (!IsMissing(D[i][j])) D[i][j] /= dMax;
  return true;
}

// Both similarity forms get matrixType 1 and full distances get 3. Distances are divided by their
// maximum only when it exceeds 1.
PhylogenyMatrix PhylogenyFromFile(const std::vector<double>& values, int otus, PhylogenyForm form) {
  PhylogenyMatrix p;
  if (form == PhylogenyForm::kLowerSimilarities) {
    p.F = SymmetricFromLowerHalf(values, otus);
    p.matrixType = 1;
    return p;
  }
  const std::size_t n = Extent(otus);
  Require(values.size() >= n * n, "PhylogenyFromFile: fewer values than the matrix holds");
  p.F = OwnedMatrix<double>(otus, otus);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) p.F[static_cast<int>(i)][j] = values[i * n + j];
  if (form == PhylogenyForm::kFullSimilarities) {
    p.matrixType = 1;
    return p;
  }
  p.matrixType = 3;
  p.normalised = NormaliseByMaximum(p.F, otus);
  return p;
}

// ---- kinds of ecosystem variables ---------------------------------------------

void EnvironmentKinds::Add(std::span<const int> types) {
  // Flags are only set, never cleared, so repeated calls accumulate the kinds of every list added.
  for (int type : types) {
    if (type == 1) binary = true;
    else if (type == 2) qualitative = true;
    else quantitative = true;
  }
}

int VariableTypeOfKind(int kind) { return kind <= 2 ? 3 : kind == 3 ? 2 : 1; }

// Qualitative takes precedence over quantitative, which takes precedence over binary; with no flag
// set, the given kind stands.
int UnmixedKind(const EnvironmentKinds& kinds, int kind) {
  if (kinds.qualitative) return 3;
  if (kinds.quantitative) return 2;
  if (kinds.binary) return 4;
  return kind;
}

// ---- checks -------------------------------------------------------------------

void CheckTraitValues(const std::string& file, const ValueLines& lines, TraitLayout layout, float** B, int otus,
                      int traits, const int* types, char** labels) {
  const std::size_t n = Extent(otus), m = Extent(traits);
  const bool traitsAsRows = layout == TraitLayout::kTraitsAsRows;
  // k runs in file order and is mapped to a cell. With traits as rows and n=3 OTUs, k=4 gives OTU
  // 1, trait 1. Otherwise, with m=2 traits, k=3 gives OTU 1, trait 1.
  for (std::size_t k = 0; k < n * m; ++k) {
    const std::size_t i = traitsAsRows ? k % n : k / m;
    const std::size_t j = traitsAsRows ? k / n : k % m;
    const float v = B[i][j];
    const int type = types[j];
    if (IsMissing(v)) continue;
    // Binary traits hold only 0 or 1, and nominal or ordinal traits only whole numbers; other
    // types are not checked here.
    if (type == 1 && v != 0 && v != 1)
      RefuseRawValue(file, lines.LineOf(k), "%g is neither 0 nor 1, but trait %s is binary (type 1).",
                     static_cast<double>(v), labels[j]);
    if ((type == 2 || type == 4) && v != std::trunc(v))
      RefuseRawValue(file, lines.LineOf(k), "%g is not a whole number, but trait %s is %s (type %d).",
                     static_cast<double>(v), labels[j], type == 2 ? "nominal" : "ordinal", type);
  }
}

// d is an n-by-n matrix by rows. The tolerance scales with the largest distance: for example, a
// largest distance of 200 allows pairs to differ by 0.0002. A pair with either side missing is not
// compared.
void CheckDistances(const std::string& file, const ValueLines& lines, std::size_t n, const std::vector<double>& d) {
  double largest = 0;
  for (std::size_t k = 0; k < d.size(); ++k) {
    if (IsMissing(d[k])) continue;
    if (d[k] < 0)
      RefuseRawValue(file, lines.LineOf(k), "%g is a negative distance (row %zu, column %zu).", d[k], k / n + 1,
                     k % n + 1);
    largest = std::max(largest, d[k]);
  }
  const double tolerance = 1e-6 * largest;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const double below = d[i * n + j], above = d[j * n + i];
      if (IsMissing(below) || IsMissing(above) || std::fabs(below - above) <= tolerance) continue;
      RefuseRawValue(file, lines.LineOf(i * n + j),
                     "%g (row %zu, column %zu) differs from %g (row %zu, column %zu): distances are symmetric.",
                     below, i + 1, j + 1, above, j + 1, i + 1);
    }
  }
}

std::size_t CheckPhylogenyPairs(const std::string& file, const ValueLines& lines, std::size_t n, PhylogenyForm form,
                                std::vector<double>& values) {
  const bool half = form == PhylogenyForm::kLowerSimilarities;
  Require(values.size() >= (half ? n * (n + 1) / 2 : n * n), "CheckPhylogenyPairs: fewer values than F holds");
  std::size_t filled = 0;
  // Only full matrices have both sides of a pair. When exactly one side is missing it takes the
  // other side's value, and the number of cells filled this way is the result.
  if (!half) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        double& below = values[i * n + j];
        double& above = values[j * n + i];
        if (IsMissing(below) == IsMissing(above)) continue;
        (IsMissing(below) ? below : above) = IsMissing(below) ? above : below;
        ++filled;
      }
    }
  }
  double largest = 0;
  for (const double v : values)
    if (!IsMissing(v)) largest = std::max(largest, v);
  const double tolerance = 1e-6 * largest;
  const bool distances = form == PhylogenyForm::kFullDistances;
  const double expected = distances ? 0.0 : largest;
  for (std::size_t i = 0; i < n; ++i) {
    // In the lower half, row i ends at its diagonal: for i=2 that is index 3+2=5.
    const std::size_t k = half ? i * (i + 1) / 2 + i : i * n + i;
    const double v = values[k];
    // A missing diagonal value fails this test and is refused like a wrong one.
    if (!IsMissing(v) && std::fabs(v - expected) <= tolerance) continue;
    if (distances)
      RefuseRawValue(file, lines.LineOf(k),
                     "%g on the diagonal (row %zu, column %zu): the distance of an OTU to itself is 0.", v, i + 1,
                     i + 1);
    RefuseRawValue(file, lines.LineOf(k),
                   "%g on the diagonal (row %zu, column %zu): the similarity of an OTU to itself is the largest of the "
                   "matrix, %g.",
                   v, i + 1, i + 1, largest);
  }
  return filled;
}

void CheckQuantities(const std::string& file, const ValueLines& lines, const std::vector<float>& values) {
  for (std::size_t k = 0; k < values.size(); ++k) {
    // The missing-value code passes; any other negative value is refused.
    if (values[k] < 0 && !IsMissing(values[k]))
      RefuseRawValue(file, lines.LineOf(k),
                     "%g is negative; W holds quantities or presences (-999 for a missing value).",
                     static_cast<double>(values[k]));
  }
}

std::vector<int> CommunitiesWithoutRecords(float** W, int otus, int communities) {
  std::vector<int> empty;
  for (int c = 0; c < communities; ++c) {
    bool present = false;
    // A community counts as recorded only when some OTU has a nonzero value in it that is not
    // missing.
    for (int i = 0; i < otus && !present; ++i) present = W[i][c] != 0 && !IsMissing(W[i][c]);
    if (!present) empty.push_back(c);
  }
  return empty;
}

std::vector<int> CommunitiesAllMissing(float** E, int communities, int variables) {
  std::vector<int> missing;
  for (int c = 0; c < communities; ++c) {
    bool allMissing = true;
    // allMissing starts true, so with 0 variables every community is listed.
    for (int k = 0; k < variables && allMissing; ++k) allMissing = IsMissing(E[c][k]);
    if (allMissing) missing.push_back(c);
  }
  return missing;
}
