// Contingency tables and the measures between nominal variables. Each vector
// is turned once into its state list and, per observation, the position of
// its state in that list; a table is then filled in one pass over the
// observations. The pairwise and triplet members do this once per variable
// and reuse one table (and one margin workspace) for every pair.
#include "resemblance/contingency.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/arrays.hpp"
#include "base/file_access.hpp"
#include "base/rounding.hpp"
#include "numeric/totals.hpp"
#include "resemblance/entropy_tables.hpp"
#include "numeric/missing.hpp"
#include "numeric/work_storage.hpp"

using resemblance::IsMissing;

namespace {

// The states of one vector in order of first appearance and, per
// observation, the position of its state in that list (-1: counted nowhere).
struct StateList {
  // State codes in order of first appearance; the position in this vector is the table row or
  // column of that state.
  std::vector<int> states;
  // Per observation, its state's position in states, or -1 when the observation is counted
  // nowhere.
  std::vector<int> index;
  int size() const { return static_cast<int>(states.size()); }
};

template <bool MV, class X>
std::optional<int> StateCode(X v) {
  // With MV, -999 gives no state; without MV, it is a state like any other.
  if (MV && IsMissing(v)) return std::nullopt;
  if constexpr (std::is_integral_v<X>) {
    return static_cast<int>(v);
  } else {
    // Floating values are truncated to int; an empty result leaves the observation out.
    return TruncToInt(static_cast<double>(v));
  }
}

template <bool MV, class X>
StateList BuildStateList(int n, const X* x) {
  StateList list;
  const int m = n > 0 ? n : 0;
  list.index.assign(m, -1);
  // Sorting by (state, observation) makes the first entry of each equal-state run the one with the
  // smallest observation index, i.e. the state's first appearance. Example: x = {3, 1, 3, 2, 1}
  // sorts to (1,1) (1,4) (2,3) (3,0) (3,2).
  std::vector<std::pair<int, int>> byCode;  // (state, observation)
  byCode.reserve(m);
  for (int k = 0; k < m; ++k)
    if (const auto code = StateCode<MV>(x[k])) byCode.emplace_back(*code, k);
  std::sort(byCode.begin(), byCode.end());
  // Groups of equal states; the first entry of a group is its first appearance.
  std::vector<std::pair<int, int>> firsts;  // (first observation, group)
  std::vector<int> group(byCode.size());
  // Numbers the runs in code order. For the example, firsts becomes (1,0) (3,1) (0,2) and the
  // entries' groups 0, 0, 1, 2, 2.
  for (size_t e = 0; e < byCode.size(); ++e) {
    if (e == 0 || byCode[e].first != byCode[e - 1].first)
      firsts.emplace_back(byCode[e].second, static_cast<int>(firsts.size()));
    group[e] = static_cast<int>(firsts.size()) - 1;
  }
  std::vector<int> codeOfGroup(firsts.size());
  for (size_t e = 0; e < byCode.size(); ++e) codeOfGroup[group[e]] = byCode[e].first;
  // Reordering by first observation gives (0,2) (1,0) (3,1). So the example's states are [3, 1, 2]
  // and position maps groups 0, 1, 2 to 1, 2, 0.
  std::sort(firsts.begin(), firsts.end());
  std::vector<int> position(firsts.size());
  for (size_t r = 0; r < firsts.size(); ++r) {
    position[firsts[r].second] = static_cast<int>(r);
    list.states.push_back(codeOfGroup[firsts[r].second]);
  }
  for (size_t e = 0; e < byCode.size(); ++e) {
    const int k = byCode[e].second;
    // Only a value equal to its truncated code gets a position, so a value that is not a whole
    // number keeps -1. The example ends with index [0, 1, 0, 2, 1].
    if (static_cast<double>(x[k]) == static_cast<double>(byCode[e].first)) list.index[k] = position[group[e]];
  }
  return list;
}

template <bool MV, class X>
std::vector<StateList> BuildAllLists(int n, int p, X** x, int* longest) {
  std::vector<StateList> lists;
  *longest = 0;
  for (int i = 0; i < n; ++i) {
    lists.push_back(BuildStateList<MV>(p, x[i]));
    *longest = std::max(*longest, lists.back().size());
  }
  return lists;
}

// "<label> (<count>): " and each state followed by a tab.
void PrintStates(std::FILE* fp, const char* label, const StateList& l) {
  std::fprintf(fp, "%s (%d): ", label, l.size());
  for (int s : l.states) std::fprintf(fp, "%d\t", s);
}

// Only the leading a.size() x b.size() block is cleared, which is all that is filled and read. An
// observation counts only when it has a state in both vectors.
template <class TT>
void Fill2D(int n, const StateList& a, const StateList& b, TT** T) {
  for (int r = 0; r < a.size(); ++r)
    for (int c = 0; c < b.size(); ++c) T[r][c] = 0;
  for (int k = 0; k < n; ++k)
    if (a.index[k] >= 0 && b.index[k] >= 0) T[a.index[k]][b.index[k]] += 1;
}

template <class TT>
void Table2D(int n, const StateList& a, const StateList& b, TT** T, int* nStates, std::FILE* fp, int maxCols) {
  Fill2D(n, a, b, T);
  nStates[0] = a.size();
  nStates[1] = b.size();
  if (!fp) return;
  PrintStates(fp, "Row states", a);
  PrintStates(fp, "\nColumn states", b);
  std::fputc('\n', fp);
  // The table is printed with width 6 and no decimals, with at most maxCols columns per block.
  PrintMatrixFloat(fp, a.size(), b.size(), T, 6, 0, maxCols);
}

template <class TT>
void Table3D(int n, const StateList& a, const StateList& b, const StateList& c, TT*** T, int* nStates,
             std::FILE* fp, int maxCols) {
  for (int l = 0; l < a.size(); ++l)
    for (int r = 0; r < b.size(); ++r)
      for (int s = 0; s < c.size(); ++s) T[l][r][s] = 0;
  for (int k = 0; k < n; ++k)
    if (a.index[k] >= 0 && b.index[k] >= 0 && c.index[k] >= 0) T[a.index[k]][b.index[k]][c.index[k]] += 1;
  nStates[0] = a.size();
  nStates[1] = b.size();
  nStates[2] = c.size();
  if (!fp) return;
  // The first vector is the layer index; its states are not printed, and one b x c matrix is
  // printed per layer.
  PrintStates(fp, "Row states", b);
  PrintStates(fp, "\nColumn states", c);
  std::fputc('\n', fp);
  for (int l = 0; l < a.size(); ++l) PrintMatrixFloat(fp, b.size(), c.size(), T[l], 6, 0, maxCols);
}

template <bool MV, class X, class TT>
void ContingencyT(int n, X* a, X* b, TT** T, int* nStates, std::FILE* fp, int maxCols) {
  // Both state lists are temporaries built from the n observations; T needs room for their state
  // counts.
  Table2D(n, BuildStateList<MV>(n, a), BuildStateList<MV>(n, b), T, nStates, fp, maxCols);
}

template <class X, class TT>
void Contingency3DT(int n, X* a, X* b, X* c, TT*** T, int* nStates, std::FILE* fp, int maxCols) {
  // Always treats -999 as missing.
  Table3D(n, BuildStateList<true>(n, a), BuildStateList<true>(n, b), BuildStateList<true>(n, c), T, nStates, fp,
          maxCols);
}

template <class X>
void ContingencyVectorT(int n, X* x, X* counts, int* nStates, int* states) {
  const StateList l = BuildStateList<false>(n, x);
  *nStates = l.size();
  for (int s = 0; s < l.size(); ++s) {
    states[s] = l.states[s];
    counts[s] = 0;
  }
  for (int k = 0; k < n; ++k)
    if (l.index[k] >= 0) counts[l.index[k]] += 1;
}

// The file of the tables when the flag asks for it (null when it cannot be
// opened: fopenck has said so and the values are computed without it).
UniqueFile OpenTables(char flag, const char* name) {
  // Only a flag of exactly 1 opens the file; any other value computes without printing.
  return UniqueFile(flag == 1 ? fopenck(name, nullptr, "w") : nullptr);
}

// Calls measure(kr, kc, T, margins) for every pair i <= j of variables and
// stores its value in d[i][j].
template <bool MV, class TT, class X, class D, class Measure>
void Pairwise(int n, int p, X** x, D** d, char flag, int maxCols, Measure measure) {
  // The table is longest x longest, so every pair's states fit. The margin workspace is shared by
  // all pairs and reset inside each measure. d gets the upper triangle, diagonal included.
  const UniqueFile file = OpenTables(flag, "Tables.txt");
  int side = 0;
  const std::vector<StateList> lists = BuildAllLists<MV>(n, p, x, &side);
  OwnedMatrix<TT> T(side, side);
  const auto rows = resemblance::MakeWork<double>(side), cols = resemblance::MakeWork<double>(side);
  const entropy_tables::Margins margins{rows.get(), cols.get()};
  int nStates[2];
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      if (file) std::fprintf(file.get(), "\nContingency table var.%d x var.%d:\n", i + 1, j + 1);
      Table2D(p, lists[i], lists[j], T.get(), nStates, file.get(), maxCols);
      // Every measure returns a double, which is narrowed to the element type of d.
      d[i][j] = static_cast<D>(measure(nStates[0], nStates[1], T.get(), margins));
    }
}

template <bool MV, class X, class TT>
void TripletsT(int n, int p, X** x, TT*** c, float alpha, char flag, int maxCols) {
  // The triplet label in the file shows only the first two variable numbers.
  const UniqueFile file = OpenTables(flag, "Tables3D.txt");
  int side = 0;
  const std::vector<StateList> lists = BuildAllLists<MV>(n, p, x, &side);
  TT*** cube = dim3<TT>(side, side, side);
  struct Release {
    TT*** cube;
    int side;
    // Frees the cube on every way out of the function.
    ~Release() { free3D(cube, side, side); }
  } release{cube, side};
  const auto a = resemblance::MakeWork<double>(side), b = resemblance::MakeWork<double>(side),
             cc = resemblance::MakeWork<double>(side);
  OwnedMatrix<double> ab(side, side), ac(side, side), bc(side, side);
  const entropy_tables::CubeMargins margins{a.get(), b.get(), cc.get(), ab.get(), ac.get(), bc.get()};
  using Acc = std::conditional_t<std::is_same_v<TT, float>, float, double>;
  int nStates[3];
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j)
      for (int k = j; k < n; ++k) {
        if (file) std::fprintf(file.get(), "\nContingency table var.%d x var.%d:\n", i + 1, j + 1);
        Table3D(p, lists[i], lists[j], lists[k], cube, nStates, file.get(), maxCols);
        c[i][j][k] = static_cast<TT>(
            entropy_tables::Mutual3D<Acc>(nStates[0], nStates[1], nStates[2], cube, alpha, margins));
      }
}

// Chi-square of an r x c table: -999 cells and cells whose expected count is
// 0 are left out; Acc is the running sum.
template <class Acc, bool MV, class TT>
double ChiSquare(int r, int c, TT** T, entropy_tables::Margins w) {
  // No rows gives 0 without touching the workspace.
  if (r < 1) return 0;
  double N = 0;
  // Column totals are reset before summing. Row totals are written outright, so the workspace
  // carries nothing over between tables.
  for (int b = 0; b < c; ++b) w.cols[b] = 0;
  for (int a = 0; a < r; ++a) {
    double row = 0;
    for (int b = 0; b < c; ++b) {
      if (MV && IsMissing(T[a][b])) continue;
      row += T[a][b];
      w.cols[b] += T[a][b];
    }
    w.rows[a] = row;
    N += row;
  }
  Acc sum = 0;
  for (int a = 0; a < r; ++a)
    for (int b = 0; b < c; ++b) {
      if (MV && IsMissing(T[a][b])) continue;
      // A cell whose row or column total is 0 has expected count 0 and is skipped. This avoids
      // dividing by it, and N is positive for every cell that is kept.
      if (w.rows[a] == 0 || w.cols[b] == 0) continue;
      // Example: row total 10, column total 6, N = 30 give e = 2. An observed 5 adds (5 - 2)^2 / 2
      // = 4.5.
      const double e = w.rows[a] * w.cols[b] / N;
      const double dev = T[a][b] - e;
      // Each term is converted to Acc before it is added, so the float members sum in float.
      sum += static_cast<Acc>(dev * dev / e);
    }
  return sum;
}

// The measures, as functions of one table.
template <bool MV>
struct Mdis {
  template <class TT>
  double operator()(int kr, int kc, TT** T, entropy_tables::Margins w) const {
    // With MV, -999 cells are left out of the total N; the mutual entropy is taken at alpha 1.0
    // and scaled by 2N.
    const TT N = MV ? MatrixTotalMV(kr, kc, T) : MatrixTotal(kr, kc, T);
    return 2.0 * N * entropy_tables::Mutual<MV>(kr, kc, T, 1.0, w);
  }
};

template <bool MV>
struct MutualAt {
  double alpha;
  template <class TT>
  double operator()(int kr, int kc, TT** T, entropy_tables::Margins w) const {
    return entropy_tables::Mutual<MV>(kr, kc, T, alpha, w);
  }
};

// OT the precision of the coherence (float for the float/float members).
template <bool MV, class OT>
struct CoherenceAt {
  float alpha;
  template <class TT>
  OT operator()(int kr, int kc, TT** T, entropy_tables::Margins w) const {
    using AT = std::conditional_t<std::is_same_v<TT, double>, double, float>;
    return entropy_tables::Coherence<MV, OT>(kr, kc, T, static_cast<AT>(alpha), w);
  }
};

template <bool MV, class Acc>
struct ChiSquareOf {
  template <class TT>
  double operator()(int kr, int kc, TT** T, entropy_tables::Margins w) const {
    return ChiSquare<Acc, MV>(kr, kc, T, w);
  }
};

// Tables are double only for double input; float and int input count into float tables.
template <class X>
using TableOf = std::conditional_t<std::is_same_v<X, double>, double, float>;

template <bool MV, class X, class D, class Measure>
void Measure2(int n, int p, X** x, D** d, char flag, int maxCols, Measure measure) {
  Pairwise<MV, TableOf<X>>(n, p, x, d, flag, maxCols, measure);
}

}  // namespace

void ContingencyVector(int n, float* x, float* counts, int* nStates, int* states) {
  ContingencyVectorT(n, x, counts, nStates, states);
}
void ContingencyVector(int n, double* x, double* counts, int* nStates, int* states) {
  ContingencyVectorT(n, x, counts, nStates, states);
}

void Contingency(int n, float* a, float* b, float** T, int* nStates, std::FILE* stream, int maxColsPrint) {
  ContingencyT<false>(n, a, b, T, nStates, stream, maxColsPrint);
}
void ContingencyMV(int n, float* a, float* b, float** T, int* nStates, std::FILE* stream, int maxColsPrint) {
  ContingencyT<true>(n, a, b, T, nStates, stream, maxColsPrint);
}
void ContingencyMV(int n, double* a, double* b, double** T, int* nStates, std::FILE* stream, int maxColsPrint) {
  ContingencyT<true>(n, a, b, T, nStates, stream, maxColsPrint);
}
void ContingencyMV(int n, int* a, int* b, float** T, int* nStates, std::FILE* stream, int maxColsPrint) {
  ContingencyT<true>(n, a, b, T, nStates, stream, maxColsPrint);
}
void Contingency3D_MV(int n, float* a, float* b, float* c, float*** T, int* nStates, std::FILE* stream,
                      int maxColsPrint) {
  Contingency3DT(n, a, b, c, T, nStates, stream, maxColsPrint);
}
void Contingency3D_MV(int n, double* a, double* b, double* c, double*** T, int* nStates, std::FILE* stream,
                      int maxColsPrint) {
  Contingency3DT(n, a, b, c, T, nStates, stream, maxColsPrint);
}

void MDIS(int n, int p, float** x, float** d, char tables, int maxColsPrint) {
  Measure2<false>(n, p, x, d, tables, maxColsPrint, Mdis<false>{});
}
void MDIS(int n, int p, float** x, double** d, char tables, int maxColsPrint) {
  Measure2<false>(n, p, x, d, tables, maxColsPrint, Mdis<false>{});
}
void MDISMV(int n, int p, float** x, float** d, char tables, int maxColsPrint) {
  Measure2<true>(n, p, x, d, tables, maxColsPrint, Mdis<true>{});
}
void MDISMV(int n, int p, float** x, double** d, char tables, int maxColsPrint) {
  Measure2<true>(n, p, x, d, tables, maxColsPrint, Mdis<true>{});
}
void MDISMV(int n, int p, double** x, double** d, char tables, int maxColsPrint) {
  Measure2<true>(n, p, x, d, tables, maxColsPrint, Mdis<true>{});
}

void MutualEntropyPairwise(int n, int p, float** x, float** d, float alpha, char tables, int maxColsPrint) {
  Measure2<false>(n, p, x, d, tables, maxColsPrint, MutualAt<false>{alpha});
}
// The double overloads narrow alpha to float before use.
void MutualEntropyPairwise(int n, int p, float** x, double** d, double alpha, char tables, int maxColsPrint) {
  Measure2<false>(n, p, x, d, tables, maxColsPrint, MutualAt<false>{static_cast<float>(alpha)});
}
void MutualEntropyPairwiseMV(int n, int p, float** x, float** d, float alpha, char tables, int maxColsPrint) {
  Measure2<true>(n, p, x, d, tables, maxColsPrint, MutualAt<true>{alpha});
}
void MutualEntropyPairwiseMV(int n, int p, float** x, double** d, double alpha, char tables, int maxColsPrint) {
  Measure2<true>(n, p, x, d, tables, maxColsPrint, MutualAt<true>{static_cast<float>(alpha)});
}
void MutualEntropyPairwiseMV(int n, int p, double** x, double** d, double alpha, char tables, int maxColsPrint) {
  Measure2<true>(n, p, x, d, tables, maxColsPrint, MutualAt<true>{static_cast<float>(alpha)});
}

void CoheCoefPairwise(int n, int p, float** x, float** d, float alpha, char tables, int maxColsPrint) {
  Measure2<false>(n, p, x, d, tables, maxColsPrint, CoherenceAt<false, float>{alpha});
}
void CoheCoefPairwise(int n, int p, float** x, double** d, double alpha, char tables, int maxColsPrint) {
  Measure2<false>(n, p, x, d, tables, maxColsPrint, CoherenceAt<false, double>{static_cast<float>(alpha)});
}
void CoheCoefPairwiseMV(int n, int p, float** x, float** d, float alpha, char tables, int maxColsPrint) {
  Measure2<true>(n, p, x, d, tables, maxColsPrint, CoherenceAt<true, float>{alpha});
}
void CoheCoefPairwiseMV(int n, int p, float** x, double** d, float alpha, char tables, int maxColsPrint) {
  Measure2<true>(n, p, x, d, tables, maxColsPrint, CoherenceAt<true, double>{alpha});
}
void CoheCoefPairwiseMV(int n, int p, double** x, double** d, float alpha, char tables, int maxColsPrint) {
  Measure2<true>(n, p, x, d, tables, maxColsPrint, CoherenceAt<true, double>{alpha});
}

void QuiSquare(int n, int p, float** x, float** d, char tables, int maxColsPrint) {
  Measure2<false>(n, p, x, d, tables, maxColsPrint, ChiSquareOf<false, float>{});
}
void QuiSquare(int n, int p, float** x, double** d, char tables, int maxColsPrint) {
  Measure2<false>(n, p, x, d, tables, maxColsPrint, ChiSquareOf<false, double>{});
}
void QuiSquareMV(int n, int p, float** x, float** d, char tables, int maxColsPrint) {
  Measure2<true>(n, p, x, d, tables, maxColsPrint, ChiSquareOf<true, float>{});
}
void QuiSquareMV(int n, int p, float** x, double** d, char tables, int maxColsPrint) {
  Measure2<true>(n, p, x, d, tables, maxColsPrint, ChiSquareOf<true, double>{});
}
void QuiSquareMV(int n, int p, double** x, double** d, char tables, int maxColsPrint) {
  Measure2<true>(n, p, x, d, tables, maxColsPrint, ChiSquareOf<true, double>{});
}

double QuiSquareFromContingencyMV(int r, int c, double** T) {
  // Takes a finished table, with -999 cells left out, and returns 0 for no rows; it needs its own
  // margin workspace.
  if (r < 1) return 0;
  const auto rows = resemblance::MakeWork<double>(r), cols = resemblance::MakeWork<double>(c);
  return ChiSquare<double, true>(r, c, T, {rows.get(), cols.get()});
}

void MutualEntropyTripletsMV(int n, int p, float** x, float*** c, float alpha, char tables, int maxColsPrint) {
  // Always treats -999 as missing; c needs a cell for every i <= j <= k.
  TripletsT<true>(n, p, x, c, alpha, tables, maxColsPrint);
}
void MutualEntropyTripletsMV(int n, int p, double** x, double*** c, float alpha, char tables, int maxColsPrint) {
  TripletsT<true>(n, p, x, c, alpha, tables, maxColsPrint);
}
