// The data transformation dispatcher: a data matrix transformed in place by up
// to three options given by number, always in the order scalar, columns, rows
// (scalar 3 with row 1 gives the row profiles of log10(x + 1)).
//
//  scalar (each cell that is not -999)   column / row (each column / row)
//   1 x > 0 becomes 1                     1 unit sum            7 range (rows keep
//   2 sqrt(|x|)                           2 centring for          the origin)
//   3 x > 0 becomes log10 |x + 1|           covariance          8 classes (nClasses)
//                                         3 centring            9 midranks
//                                         4 unit length        10 Hellinger
//                                         5 centring, then unit length
//                                         6 deviations from the expectations of
//                                           a contingency table (columns: only
//                                           in DataTransformationsLib_D)
//   rows only: 11 Beals smoothing (mode 1), 12 Beals smoothing (mode 2, scaled
//   rows), both with includeTarget; not in DataTransformationsLib_D.
// Any other option (0 among them) leaves that step out.
//
// Conventions: x is n rows by p columns, indices from 0, changed in place;
// -999 is missing: the scalar options skip it (options 1 and 3 also skip the
// values <= 0), the column and row routines are the MV members of the
// adjustments, centring, ranks and classes, which keep -999. Classes and
// ranks of columns work on a transposed copy. Every member returns 1.
#pragma once

int DataTransformationsLib(int n, int p, float** x, int scalarOpt, int colOpt, int rowOpt, int nClassesCol,
                           int nClassesRow, bool includeTarget);
int DataTransformationsLib(int n, int p, double** x, int scalarOpt, int colOpt, int rowOpt, int nClassesCol,
                           int nClassesRow, bool includeTarget);
int DataTransformationsLib_D(int n, int p, double** x, int scalarOpt, int colOpt, int rowOpt, int nClassesCol,
                             int nClassesRow);
