// Hierarchical agglomerative clusterings into fusion records (fusion_records.hpp):
// incremental sum of squares (also restrained to adjacent groups), single and
// complete linkage, UPGMA and WPGMA, a centroid clustering into a flat array,
// and hierarchical factorial clustering (its 2 x 2 eigen analysis,
// HierFactorialEigen, is in numeric/eigen.hpp).
//
// Conventions
// - Input matrices are n x n row-pointer matrices read in their upper half
//   [i][j], i < j. Objects count from 1 in the records.
// - Every clustering needs n >= 2 and fills n - 1 records (nothing for
//   n < 2); each record's `members` needs room for n ints.
// - The current groups keep the order of their earliest members. Each step
//   scans the pairs of groups (a, b), a < b, a outer, b inner, and takes the
//   first strictly best one; the chosen pair starts as the first remaining
//   pair, so that NaN or infinite values always leave a valid choice.
// - The first member of every record is the smallest object number of its
//   group; members list the first subgroup, then the second.
// - Record contents per clustering:
//     sum of squares: level = within-group sum of squares of the new group,
//       criterion = increase of the total within-group sum of squares,
//       branch lengths = level minus each subgroup's level;
//     linkage: level = fusion value (criterion, branch lengths untouched);
//     hierarchical factorial: level = smaller eigenvalue, criterion = larger,
//       eigenvectors and components (arrays of 2, p, 2, p doubles; null
//       arrays are skipped).
// - Precision per twin (ClusterPrecision below): double SumSqCluster stores
//   level and criterion rounded to float and its branch lengths from the
//   rounded level; SumSqClusterRestrained searches from the largest float in
//   both twins; float HierFactorialClustering analyses in double and stores
//   its values rounded to float; everything else computes in its element type
//   and stores as computed.
// - -999 is a missing value only in the hierarchical factorial routines
//   (left out of cross products; a component with a missing input is 0).
//
// Method codes (clusMethInfo): 1 single, 2 complete, 3 sum of squares,
// 4 UPGMA, 5 WPGMA; LinkageCluster treats any other code as "keep F(a, k)".
#pragma once

#include <cstddef>
#include <limits>
#include <type_traits>

#include "base/rounding.hpp"
#include "groups/fusion_records.hpp"

// The arithmetic and the stored precision of one clustering twin: T the
// element type, Limit the type whose largest value starts the searches,
// RoundRecords whether the record values are rounded to single precision.
template <class T, class Limit, bool RoundRecords>
struct ClusterPrecision {
  using Value = T;
  static constexpr T kSearchStart = static_cast<T>(std::numeric_limits<Limit>::max());
  static double Record(double v) { return RoundRecords ? RoundToFloat(v) : v; }
};
template <class T>
using SumSqPrecision = ClusterPrecision<T, T, std::is_same_v<T, double>>;
template <class T>
using RestrainedPrecision = ClusterPrecision<T, float, false>;
template <class T>
using LinkagePrecision = ClusterPrecision<T, T, false>;
template <class T>
using HierFactorialPrecision = ClusterPrecision<T, double, std::is_same_v<T, float>>;

// Incremental sum of squares from distances d (squared unless `squared`).
void SumSqCluster(int n, float** d, clusterReport* records, bool squared);
void SumSqCluster(int n, double** d, clusterReport* records, bool squared);

// The same, fusing only groups that are adjacent (upper half of `adjacency`,
// non-zero = adjacent; copied, not changed). A fused group is adjacent to
// every group adjacent to either part. When no adjacent pair is left the
// clustering goes on among all groups, so n - 1 records are always filled.
void SumSqClusterRestrained(int n, float** d, int** adjacency, clusterReport* records, bool squared);
void SumSqClusterRestrained(int n, double** d, int** adjacency, clusterReport* records, bool squared);

// Linkage clustering by method code: least distances (from the largest value
// of the type) or greatest similarities (from minus it). Methods 4 and 5 with
// isDistance and isSquared take square roots first; methods 1 and 2 with both
// flags report the square root of the chosen value. With onCopy the caller's
// matrix is intact; without it its upper half is used as work space and left
// changed (the row pointers keep their order).
void LinkageCluster(int n, float** d, clusterReport* records, bool isDistance, bool isSquared, int method,
                    bool onCopy);
void LinkageCluster(int n, double** d, clusterReport* records, bool isDistance, bool isSquared, int method,
                    bool onCopy);

// Centroid clustering into a flat array: per step the fusion value (square
// root of the least squared centroid distance, or the greatest similarity),
// the size of the new group and its members, in the element type. Distances
// are squared first unless isSquared. `out` needs AvLinkClusterCapacity(n)
// entries at most. The caller's matrix is not changed.
void AvLinkCluster(int n, float** d, float* out, bool isDistance, bool isSquared);
void AvLinkCluster(int n, double** d, double* out, bool isDistance, bool isSquared);
constexpr std::size_t AvLinkClusterCapacity(int n) {
  return n < 2 ? 0 : 2 * static_cast<std::size_t>(n - 1) + static_cast<std::size_t>(n) * (n + 1) / 2 - 1;
}

// Hierarchical factorial clustering of the n rows of X (n x p): rows centred
// and scaled to unit length over their present values, then the two most
// collinear vectors (least smaller eigenvalue) fused into their first
// principal component. Groups keep their positions.
void HierFactorialClustering(int n, int p, float** X, clusterReport* records);
void HierFactorialClustering(int n, int p, double** X, clusterReport* records);

// Update steps on an m x m working matrix (upper half) after groups a < b
// fuse: the entries of a with every other group, then row and column b
// removed (rows after b move up, the freed row goes last, entries after b
// move left) and the sizes of the groups after b moved up.
// Centroid: F(a,k) = wa F(a,k) + wb F(b,k) + e with e = -(na nb / N^2) F(a,b)
// for squared distances, (1 - F(a,b)) na nb / N^2 for similarities; size N.
void FusionMatrix(int m, int* sizes, int a, int b, float** F, bool isDistance);
void FusionMatrix(int m, int* sizes, int a, int b, double** F, bool isDistance);
// Linkage by method code; size[a] += size[b].
void LinkageFusion(int m, int* sizes, int a, int b, float** F, bool isDistance, int method);
void LinkageFusion(int m, int* sizes, int a, int b, double** F, bool isDistance, int method);
// Adjacency: the new group is adjacent to the groups adjacent to a or b
// (the larger entry); sizes are not read or changed.
void TopologyFusion(int m, int* sizes, int a, int b, int** adjacency);
