// The Renyi entropy of a frequency vector (with the code length of every
// class) and the diversity measures of presence data built on it: valence and
// invalence of species and communities, local distinctiveness of species,
// florula frequencies and florula diversity; and the equality of two vectors.
//
// Conventions: vectors and matrices from 0; natural logarithms; the order
// alpha = 1 (exact equality) selects the Shannon form. A class takes part when
// its share of the total is > 0; zeros and negative values enter the total.
// An entropy without any positive share is 0 for every alpha. The presence
// matrix x holds species in rows (n) and communities in columns (p); a cell
// is a presence when it is > 0. -999 has no special meaning here (it is
// simply no presence; florulas keep it as it is, so 0 and -999 differ).
#pragma once

// Renyi entropy of order alpha of the shares of f (computed in double).
double EntropyVector(int n, float* f, float alpha);
double EntropyVector(int n, double* f, double alpha);
// The same; with alpha = 1 also len[k] = -ln(share k) for each positive
// share (other entries, and all of them when alpha != 1, unchanged).
double EntropyVectorCodeLength(int n, float* f, float alpha, float* len);
double EntropyVectorCodeLength(int n, double* f, double alpha, double* len);

// localVal, localInval: entropy of the species' numbers of presences (of
// absences); floristicVal, floristicInval: entropy of the communities'
// numbers of species present (absent) divided by p. A species present
// nowhere prints "\nCheck species in row %d. It is completely absent!\n",
// else a community without species "\nCheck community in column %d. It is
// completely empty!\n" (first such, from 1) on stdout: 0, outputs untouched.
// Returns 1 otherwise. The float outputs divide in single precision.
int ValenceInvalence(int n, int p, float** x, float* localVal, float* floristicVal, float* localInval,
                     float* floristicInval, float alpha);
int ValenceInvalence(int n, int p, float** x, double* localVal, double* floristicVal, double* localInval,
                     double* floristicInval, float alpha);
// One measure of ValenceInvalence each (double outputs); NaN when it refuses.
double LocalValence(int n, int p, float** x, float alpha);
double FloristicValence(int n, int p, float** x, float alpha);
double LocalInvalence(int n, int p, float** x, float alpha);
double FloristicInvalence(int n, int p, float** x, float alpha);
// Sum over the species of the entropy of (presences, absences); a species
// present nowhere gets the species message above and 0.
double LocalDistinctiveness(int n, int p, float** x, float alpha);

// freq[j] = the number of communities k >= j with the composition of j (cells
// > 0 read as 1, others as they are) for the first community of each
// composition, 0 for the later ones; nFlorulas = the number of compositions.
// freq holds p values. Returns 1.
int FlorulaFrequencies(int n, int p, float** x, int* nFlorulas, float* freq);
// Renyi entropy of the florula frequencies.
double FlorulaDiversity(int n, int p, float** x, float alpha);

// 1 when a[k] == b[k] for every k < n (also when n < 1; NaN equals nothing).
int CompareVector(int n, float* a, float* b);
