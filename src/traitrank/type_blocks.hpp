// The structures-file blocks that the searches with types of OTUs write: per
// subset the trait averages T and the OTU resemblance S (with clustering the
// monothetic groups and Sm); per number of types the partitions, the
// belonging U and its crisp form, the group sizes, the average trait matrix,
// X and DX; and the residuals of community resemblances after a regression
// on DT, each in a scratch copy (the matrices themselves stay as they are),
// mirrored and printed in full.
//
// Conventions: resemblance matrices in their upper triangle (printed as a
// lower half); group sizes count the OTUs whose crisp belonging is 1, types
// in ascending order of their labels. Work arrays are allocated once
// (Allocate), none per call.
#pragma once

#include <algorithm>
#include <cstdio>

#include "base/arrays.hpp"
#include "base/printing.hpp"
#include "functional/community_traits.hpp"
#include "groups/belonging.hpp"
#include "numeric/matrix_algebra.hpp"
#include "numeric/regression.hpp"
#include "session/globals.hpp"
#include "traitrank/evaluation.hpp"
#include "traitrank/search.hpp"

template <class TW>
class TypeBlocks {
 public:
  void Allocate() {
    const int cap = std::max(tcst, 1);
    crisp_ = OwnedMatrix<double>(tcst, cap);
    sizes_ = OwnedVector<int>(cap);
    averages_ = OwnedMatrix<float>(cap, nch);
    residuals_ = OwnedMatrix<double>(ncsm, ncsm);
  }

  template <class TT>
  void WriteSubset(std::FILE* st, const TraitSubset& subset, TraitAverages<TT>& T, TypeBuilder<TW>& types) {
    T.PrintBlocks(st, subset, "Resemblance matrix between communities based on selected traits (matrix T):\n");
    std::fprintf(st, "\nSimilarity matrix between %d populations, based on %d traits:\n", types.otus(), subset.size);
    std::fprintf(st, "Traits:\t");
    PrintSubsetLabels(st, subset, "%s\t");
    std::fprintf(st, "\n");
    PrintResemblanceBlock(st, types.otus(), types.S());
    if (types.clustering()) {
      std::fprintf(st, "\nWith this trait subset there are %d monothetic population groups.\n",
                   types.monotheticGroups());
      if (types.monotheticGroups() >= 1) {
        std::fprintf(st, "\nSimilarity matrix between %d monothetic groups, based on %d traits:\n",
                     types.monotheticGroups(), subset.size);
        PrintResemblanceBlock(st, types.monotheticGroups(), types.Sm());
      }
    }
  }

  // Everything up to DX; the group sizes are then counted.
  void WriteTypes(std::FILE* st, int g, TypeBuilder<TW>& types) {
    const int* partition = types.partition();
    if (types.clustering()) {
      std::fprintf(st, "\nPartition vector of %d populations in %d monothetic groups:\n", tcst,
                   types.monotheticGroups());
      PrintVectorTab(st, tcst, types.monotheticLabels(), nullptr);
      std::fprintf(st, "\nPartition vector of %d populations in %d polythetic groups (types):\n", tcst, g);
    } else {
      std::fprintf(st, "\nPartition vector of %d populations in %d specified groups (types):\n", tcst, g);
    }
    PrintVectorTab(st, tcst, partition, nullptr);
    std::fprintf(st, "\nDegrees of belonging of %d populations (rows) in %d types (columns):\n", tcst, g);
    PrintMatrixBlock(st, tcst, g, types.U());
    std::fprintf(st, "\n");
    CrispBelonging(tcst, g, partition, crisp_.get());
    std::fprintf(st, "\nDegrees of belonging (crisp) of %d populations (rows) in %d types (columns):\n", tcst, g);
    PrintMatrixBlock(st, tcst, g, crisp_.get());
    std::fprintf(st, "\n");
    TypeTraitMeans(tcst, nch, g, csm_Float, crisp_, averages_, sizes_);
    std::fprintf(st, "\nGroup sizes:\n");
    PrintVectorTab(st, g, sizes_.get(), nullptr);
    std::fprintf(st, "\n");
    std::fprintf(st, "\nAverage trait matrix (%d types x %d traits):\n", g, nch);
    PrintMatrixBlock(st, g, nch, averages_.get());
    std::fprintf(st, "\n");
    std::fprintf(st, "\nPooled performance matrix X (%d communities x %d types):\n", ncsm, g);
    PrintMatrixBlock(st, ncsm, g, types.X());
    std::fprintf(st, "\n");
    std::fprintf(st, "Resemblance matrix between communities based on composition of types (matrix X):\n");
    PrintResemblanceBlock(st, ncsm, types.DX());
  }

  // The group sizes of the partition into g types (crisp belonging).
  void CountGroups(int g, const int* partition) {
    CrispBelonging(tcst, g, partition, crisp_.get());
    for (int k = 0; k < g; ++k) {
      int size = 0;
      for (int i = 0; i < tcst; ++i) size += crisp_[i][k] == 1;
      sizes_[k] = size;
    }
  }

  void WriteGroupSizes(std::FILE* st, int g) {
    std::fprintf(st, "Group sizes:\t");
    for (int k = 0; k < g; ++k) std::fprintf(st, "%d\t", sizes_[k]);
    std::fprintf(st, "\n");
  }

  // DP and DX less what DT explains, each in a scratch copy printed in full.
  void WriteResiduals(std::FILE* st, double** DT, double** DP, double** DX, const char* dpHeading) {
    WriteResidual(st, DT, DP, dpHeading);
    WriteResidual(st, DT, DX,
                  "\nResemblance matrix between communities based on traits (residuals after removing the effect of "
                  "DT):\n");
  }

 private:
  void WriteResidual(std::FILE* st, double** DT, double** D, const char* heading) {
    CopyMatrix(ncsm, ncsm, D, residuals_.get());
    ResidualsMatrixRegression(ncsm, DT, D, residuals_.get());
    UpperToLowerMatrix(ncsm, residuals_.get());
    std::fprintf(st, "%s", heading);
    PrintMatrixTab(st, ncsm, ncsm, residuals_.get(), sDigits);
  }

  OwnedMatrix<double> crisp_, residuals_;
  OwnedMatrix<float> averages_;
  OwnedVector<int> sizes_;
};
