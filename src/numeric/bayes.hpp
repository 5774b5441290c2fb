// Naive-Bayes probabilities of group membership on nominal variables: from a
// training set whose groups and states are known, the probability that each
// new object belongs to each group, the variables taken as independent within
// a group.
//
// Conventions
// - 0-based row-pointer arrays: membership G x N, data V x N, newData V x T,
//   result G x T, counts V x G x S (S the largest nStates), nStates V.
// - Object o belongs to group g when membership[g][o] is exactly 1.0; an
//   object may belong to several groups or to none.
// - States are whole numbers counted from 1, truncated toward zero. A state
//   that is not finite, lies outside int, or truncates below 1 (the missing
//   value -999 among them) is missing: a training object is not counted on
//   that variable, and a new object's variable is left out of its likelihood.
// - A new state above nStates[v] is one no training object shows: its
//   conditional probability is FLT_MIN in BayesCont, 0 in Bayes.
// - A group with no counted member on a variable has conditional
//   probabilities FLT_MIN (BayesCont) or 0 (Bayes) on it, and a prior of 0.
// - A new object whose sum of likelihood times prior over the groups is 0 has
//   no computable probability: NaN for every group.
// - The float forms compute in single precision throughout; the double forms
//   keep counts and conditional probabilities in single precision and compute
//   priors, likelihoods and probabilities in double.
#pragma once

// nStates and counts from the training data, then BayesCont.
void BayesRaw(int G, int V, int N, float** membership, float** data, int T, float** newData, float** result);
void BayesRaw(int G, int V, int N, float** membership, float** data, int T, float** newData, double** result);

// From a ready table of counts; `ignored` is not read. A negative nStates[v]
// counts as 0.
void BayesCont(int G, int V, int ignored, int T, int* nStates, float*** counts, float** newData, float** result);
void BayesCont(int G, int V, int ignored, int T, int* nStates, float*** counts, float** newData, double** result);

// Conditional probabilities without replacement of zeros, prior of group g
// on each variable n_g / N (n_g its members counted on that variable).
void Bayes(int G, int V, int N, float** membership, float** data, int T, float** newData, float** result);
void Bayes(int G, int V, int N, float** membership, float** data, int T, float** newData, double** result);
