// The redundancy test as a configuration of the single-statistic kernel: one
// statistic per community, the rows and columns of S permuted.
#include "functional/redundancy_permutation.hpp"

#include <vector>

#include "base/arrays.hpp"
#include "base/printing.hpp"
#include "functional/missing_pattern_groups.hpp"
#include "functional/single_statistic_kernel.hpp"
#include "functional/trace_printing.hpp"
#include "resemblance/rao.hpp"

namespace {

template <class TS>
bool RedundancyTest(int nIter, int nOTU, int nComm, double* D, double* P, TS** S, double** W, bool dissimilarity,
                    bool traceFlag, std::FILE* f, bool weighted, const int* otuGroups) {
  if (P && nComm > 0)
    for (int i = 0; i < nComm; ++i) P[i] = kNotComputable;
  if (nIter < 1 || nOTU < 1 || nComm < 1 || !D || !P || !S || !W) return false;
  // OTUs whose resemblances exchanging them leaves alone count once; where
  // only such OTUs could move, nothing moves and there is no P.
  const std::vector<int> identical = IdenticalOtus(nOTU).Resemblance(S).Classes(otuGroups);
  PermutationList list(Weighted(weighted), nOTU, nComm, W, otuGroups, identical.data());
  if (!list.Complete()) return false;
  const bool trace = traceFlag && f;
  for (int i = 0; i < nOTU; ++i)
    for (int j = i + 1; j < nOTU; ++j) S[j][i] = S[i][j];
  // The permuted resemblances are single precision in both members.
  OwnedMatrix<float> Sf(nOTU, nOTU), Srnd(trace ? nOTU : 0, trace ? nOTU : 0);
  for (int i = 0; i < nOTU; ++i)
    for (int j = 0; j < nOTU; ++j) Sf[i][j] = static_cast<float>(S[i][j]);
  PermutedRao rao(nOTU, Sf.get(), dissimilarity, !dissimilarity);
  TestStatistics stats(nComm, Tail::kUpper);
  if (trace) {
    std::fprintf(f, "\nPERMUTATION TEST FOR REDUNDANCY\n");
    std::fprintf(f, "INTERMEDIATE RESULTS\n");
    std::fprintf(f, "\nObserved resemblance matrix between OTUs based on the traits:\n");
    TraceMatrix(f, nOTU, nOTU, S);
    std::fprintf(f, kTraceWLine, nComm, nOTU);
    TraceMatrix(f, nComm, nOTU, W);
  }
  // The observed arrangement by the permuted routine (the identity), so
  // that it reaches its own value when drawn or enumerated again.
  const std::vector<int> identity = IdentityList(nOTU);
  for (int i = 0; i < nComm; ++i) stats.value(i) = D[i] - rao.Index(W[i], identity.data());
  stats.Observe();
  auto values = [&](auto value) {
    for (int i = 0; i < nComm; ++i) std::fprintf(f, "%s\t", TraceValue(value(i)).c());
    std::fprintf(f, "\n");
  };
  if (trace) {
    std::fprintf(f, "\nObserved redundancy in %d communities\n", nComm);
    values([&](int i) { return stats.value(i); });
  }
  char progress[64];
  const int last = EnumeratedIterations(nIter, list, stats);
  for (int k = 1; k < last; ++k) {
    std::snprintf(progress, sizeof progress, "Permutation test redundancy: %d of %d", k, nIter);
    HandleEventInfoWhere2(progress);
    list.Draw();
    const int* p = list.get();
    for (int i = 0; i < nComm; ++i) stats.value(i) = D[i] - rao.Index(W[i], p);
    stats.Count(list.Weight());
    if (!trace) continue;
    PermuteRowsAndColumns(nOTU, Sf.get(), p, Srnd.get());
    TraceIteration(f, k);
    std::fprintf(f, "\nOrder of OTUs in randomly permuted resemblance matrix between OTUs:\t");
    TraceList(f, nOTU, p);
    std::fprintf(f, "\nResemblance matrix between %d OTUs after rearrangement according to OTUs permutation:\n",
                 nOTU);
    PrintLowerHalfMatrixTab(f, nOTU, Srnd.get(), kTraceDigits);
    std::fprintf(f, "\nIteration %d\tRedundancy according to the null model in %d communities:\n", k, nComm);
    values([&](int i) { return stats.value(i); });
  }
  for (int i = 0; i < nComm; ++i) P[i] = stats.Probability(i, nIter);
  // A community without any OTU in the data has no composition: no P.
  for (int i : CommunitiesWithoutOtus(nComm, nOTU, W)) P[i] = kNotComputable;
  return true;
}

}  // namespace

bool Prob_Redundancy(int nIter, int nOTU, int, int nComm, double* D, double* P, float** S, double** W,
                     bool dissimilarity, bool trace, std::FILE* f, bool weighted, const int* otuGroups) {
  return RedundancyTest(nIter, nOTU, nComm, D, P, S, W, dissimilarity, trace, f, weighted, otuGroups);
}
bool Prob_Redundancy(int nIter, int nOTU, int, int nComm, double* D, double* P, double** S, double** W,
                     bool dissimilarity, bool trace, std::FILE* f, bool weighted, const int* otuGroups) {
  return RedundancyTest(nIter, nOTU, nComm, D, P, S, W, dissimilarity, trace, f, weighted, otuGroups);
}

void InteractionMatrix(int, int, float**, double**, double**, double**, int*, int, bool, std::FILE*, bool) {}
