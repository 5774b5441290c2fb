// Pearson correlation between objects.
//
// Conventions: rows are objects, indices from 0; -999 is a missing value and
// is skipped. Work is done on float copies of the data.
#pragma once

// x holds na + nb rows: the first group in rows 0..na-1, the second in rows
// na..na+nb-1. Each row is centred on the mean of its present values and
// scaled to unit length over them; r[j][i] (i < na, j < nb) = the sum of the
// products of row i and row na + j over the columns where both are present
// (products in float, sum in double). Without missing values this is the
// Pearson correlation of object i of the first group with object j of the
// second.
void CorrelationPartition(int na, int nb, int p, float** x, float** r);
void CorrelationPartition(int na, int nb, int p, double** x, double** r);
