// The dissimilarity between the groups of a partition of objects, by the
// method the session calls groupDissMeth:
//   average (1)            mean dissimilarity between objects of different groups (AverageDissim);
//   nearest neighbour (2)  NearNeighDist;
//   between squares (3)    the between-groups sum of squares Qb (BetweenGrSqDissim);
//   squares ratio (4)      Qb / (Qt - Qb), 1 when Qt does not exceed Qb.
// D is n x n in its upper triangle (0-based); groups holds the 1-based group
// of each object; only the objects with selected[i] == 1 take part. Any other
// method gives 0.
#pragma once

#include "base/analysis_options.hpp"

double GroupDissimilarity(int n, double** D, const int* groups, const int* selected,
                          GroupDissimilarityMethod method);
