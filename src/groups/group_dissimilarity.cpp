/*
 * Dispatches on the method to the belonging routines; both sums-of-squares methods share one
 * BetweenGrSqDissim call that fills Qb and Qt.
 */
#include "groups/group_dissimilarity.hpp"

#include "groups/belonging.hpp"
#include "groups/sums_of_squares.hpp"

double GroupDissimilarity(int n, double** D, const int* groups, const int* selected,
                          GroupDissimilarityMethod method) {
  switch (method) {
    case GroupDissimilarityMethod::kAverage:
      return AverageDissim(n, D, groups, selected);
    case GroupDissimilarityMethod::kNearestNeighbour:
      return NearNeighDist(n, D, groups, selected);
    case GroupDissimilarityMethod::kBetweenSquares:
    case GroupDissimilarityMethod::kSquaresRatio: {
      double qb = 0, qt = 0;
      BetweenGrSqDissim(n, D, groups, &qb, &qt, selected, true);
      if (method == GroupDissimilarityMethod::kBetweenSquares) return qb;
      // Example: Qt = 10, Qb = 4 gives 4 / 6, about 0.667; Qt <= Qb gives 1 and so never divides
      // by zero or a negative number.
      return qt > qb ? qb / (qt - qb) : 1;
    }
    default:
      return 0;
  }
}
