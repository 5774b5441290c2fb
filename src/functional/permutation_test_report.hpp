// The intermediate results of the joint permutation test, written to the
// session's random-data file (session name followed by "RDa.txt") when the
// record asks for them. The functional analysis opens that file through
// SafeFileWriter (base/safe_writer.hpp) and replaces the old one with it
// together with the report.
// The file is a plain-text record for inspection; the program never reads it
// back. It grows as nIter x (2 nOTU^2 + ...) values: keep nIter and the data
// small when saving it.
//
// Layout: matrices one line per row, each value "%.6g\t"; resemblance
// matrices between communities as the lower half with the diagonal of their
// transpose (row i lists [j][i], j = 0..i); the OTU arrangement as "%d\t"
// per OTU, each OTU by the record's otuNumbers when it has them (the
// caller's numbers of the OTUs it kept) or from 1. Statistics in the text lines are "%g", and "NA" when a value is
// NaN (not computable, or not computed with measures 2 and 3); counters are
// written as they stand (1 plus the iterations counted), not divided by nIter.
#pragma once

#include <cstdio>
#include <string>

#include "functional/joint_statistics.hpp"
#include "functional/permutation_test_record.hpp"

// What the writers show: the record, the current (observed or permuted)
// community matrices and resemblances, the permuted copies, the arrangement,
// the current statistics (kJointStatistics values) and the counters
// (kJointCounted values). Pointers a block does not print may be null.
struct JointTraceView {
  const PermTest_FunctionalPhyl_Correl_Input* in = nullptr;
  double** T = nullptr;
  double** DT = nullptr;
  double** X = nullptr;
  double** DX = nullptr;
  double** P = nullptr;
  double** DP = nullptr;
  double* R = nullptr;   // nComm equivalent numbers from Sb
  double** DR = nullptr;
  double* Rf = nullptr;  // nComm equivalent numbers from Sf
  double** DRf = nullptr;
  float** Brnd = nullptr;
  double** Urnd = nullptr;
  double** Qrnd = nullptr;
  double** Srnd = nullptr;
  double** SfRnd = nullptr;
  const int* list = nullptr;  // nOTU 1-based OTU numbers
  const double* value = nullptr;
  const double* counter = nullptr;
};

// The observed part: the heading, B, W, T, DT and DE (measure 1) or E, U and
// the observed r(XT), r(XE), r(XE.T); written after the observed P group.
void WriteJointObservedComposition(std::FILE* f, const JointTraceView& v);
// The observed part after the Rao entropies: Sb, R, DR and, with a phylogeny,
// Sf, Rf and DRf.
void WriteJointObservedRao(std::FILE* f, const JointTraceView& v);
// The three blocks of iteration k, each written after its counting step.
void WriteJointTraitBlock(std::FILE* f, const JointTraceView& v, int k);
void WriteJointCompositionBlock(std::FILE* f, const JointTraceView& v, int k);
void WriteJointSimilarityBlock(std::FILE* f, const JointTraceView& v, int k);

// "%g" of a statistic, or "NA" when it is NaN.
std::string JointStatisticText(double value);

// The line a report prints, after its null-model lines, when one of its
// statistics is NA.
inline constexpr char kJointNotComputableNote[] =
    "NA: not computable (no variation, a singular system or fewer than two communities); no probability is "
    "given.\n";
