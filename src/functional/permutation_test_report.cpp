/*
 * Writes the joint permutation test's intermediate results as tab-separated text: the observed
 * part in two calls, then three blocks for each iteration. Each writer reads only the
 * JointTraceView it is given and takes sizes and the correlation measure from the record behind
 * v.in. Matrices go through the trace printers and statistics through JointStatisticText. Measure
 * 1 adds the resemblance matrices between communities. A writer with a phylogeny appends its
 * phylogenetic section after its last line, and without one returns before that section.
 */
#include "functional/permutation_test_report.hpp"

#include <cmath>
#include <limits>

#include "base/printing.hpp"
#include "functional/trace_printing.hpp"
#include "numeric/matrix_algebra.hpp"

namespace {

// Measures 2 and 3 do not form r(XE.R), r(TE.R) and r(XT.R).
constexpr double kNotFormed = std::numeric_limits<double>::quiet_NaN();

// Returns a pointer into buffer that stays valid only until buffer is assigned again, so every
// value in one fprintf call needs its own string; that is why the writers keep a, b, c or an array
// t.
const char* JointText(std::string& buffer, double value) {
  buffer = JointStatisticText(value);
  return buffer.c_str();
}

}  // namespace

// NaN prints as NA; otherwise %g gives six significant digits, so 0.123456789 becomes 0.123457 and
// 1e-7 becomes 1e-07, and the 64-byte buffer holds any %g of a double.
std::string JointStatisticText(double value) {
  if (std::isnan(value)) return "NA";
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

void WriteJointObservedComposition(std::FILE* f, const JointTraceView& v) {
  // All sizes come from the record: B is nOTU x nTraits, W nComm x nOTU, T nComm x nTraits and U
  // nOTU x nTypes.
  const PermTest_FunctionalPhyl_Correl_Input& in = *v.in;
  std::string a, b, c;
  std::fprintf(f,
               "\nPERMUTATION TEST FOR CORRELATIONS ro(XE), ro(TE) AND ro(RE), AND PARTIAL CORRELATIONS ro(XE.T), "
               "ro(XE.TR)\n");
  std::fprintf(f, "INTERMEDIATE RESULTS\n");
  std::fprintf(f, "\nObserved trait matrix (B):\n");
  TraceMatrix(f, in.nOTU, in.nTraits, in.B);
  std::fprintf(f, "\nMatrix W (%d communities by %d OTUs):\n", in.nComm, in.nOTU);
  TraceMatrix(f, in.nComm, in.nOTU, in.W);
  std::fprintf(f,
               "\n\nMatrix T (comunity weighted means traits in %d communities by %d traits) computed after B (T = "
               "W x B):\n",
               in.nComm, in.nTraits);
  TraceMatrix(f, in.nComm, in.nTraits, v.T);
  // Measure 1 compares communities through resemblance matrices, so DT and DE are printed with
  // their matrix correlation; other measures compare T and E directly, so E is printed and the
  // line is labelled Procrustes for 2 and RV for any other value.
  if (in.corrMeasure == 1) {
    std::fprintf(f,
                 "\nResemblance matrix DT between %d communities (based on matrix T of traits by communities):\n",
                 in.nComm);
    TraceResemblance(f, in.nComm, v.DT);
    std::fprintf(f,
                 "\nResemblance matrix DE between %d communities (based on matrix E of ecological variables by "
                 "communities):\n",
                 in.nComm);
    TraceResemblance(f, in.nComm, in.DE);
    std::fprintf(f, "\nMatrix correlation between DT and DE:\t%s\n", JointText(a, v.value[kJTE]));
  } else {
    std::fprintf(f, "\nMatrix E of communities by ecological variables):\n");
    TraceMatrix(f, in.nComm, in.nEnv, in.E);
    if (in.corrMeasure == 2)
      std::fprintf(f, "\nProcrustes correlation between T and E:\t%s\n", JointText(a, v.value[kJTE]));
    else
      std::fprintf(f, "\nRV coefficient between T and E:\t%s\n", JointText(a, v.value[kJTE]));
  }
  std::fprintf(f, "\nObserved belonging matrix (U):\n");
  TraceMatrix(f, in.nOTU, in.nTypes, in.U);
  std::fprintf(f, "\nObserved ro(XT)=\t%s\n", JointText(a, v.value[kJXT]));
  std::fprintf(f, "Observed ro(XE)=\t%s\n", JointText(b, v.value[kJXE]));
  std::fprintf(f, "Observed ro(XE.T)=\t%s\n", JointText(c, v.value[kJXE_T]));
}

void WriteJointObservedRao(std::FILE* f, const JointTraceView& v) {
  const PermTest_FunctionalPhyl_Correl_Input& in = *v.in;
  // DR and DRf between communities exist only under measure 1, so they are printed only then.
  const bool mantel = in.corrMeasure == 1;
  std::fprintf(f, "\nObserved similarity matrix (Sb) between OTUs, based on the traits:\n:");
  TraceMatrix(f, in.nOTU, in.nOTU, in.Sb);
  std::fprintf(f,
               "\n\nRao entropy vector R (%d communities) computed after Sb and expressed as equivalent number of "
               "OTUs (Kembry 2007):\n",
               in.nComm);
  TraceRow(f, in.nComm, v.R);
  if (mantel) {
    std::fprintf(f, "\nResemblance matrix DR comparing communities based on their Rao entropy: \n");
    TraceResemblance(f, in.nComm, v.DR);
  }
  std::fprintf(f, "\n");
  // Without a phylogeny the part ends after R (and DR), and Sf, Rf and DRf are never read, so
  // those pointers may be null.
  if (!in.phylogeny) return;
  // Only the heading follows the record's flag for whether Sf holds dissimilarities; the matrix
  // itself is printed the same way in both cases.
  if (in.SfIsDissimilarity)
    std::fprintf(f, "\nObserved dissimilarity matrix (Sf) in the range 0-1 between OTUs, based on the phylogeny:\n:");
  else
    std::fprintf(f, "\nObserved similarity matrix (Sf) in the range 0-1 between OTUs, based on the phylogeny:\n:");
  TraceMatrix(f, in.nOTU, in.nOTU, in.Sf);
  std::fprintf(f,
               "\n\nRao entropy vector R (%d communities) computed after Sf and expressed as equivalent number of "
               "OTUs (Kembry 2007):\n",
               in.nComm);
  TraceRow(f, in.nComm, v.Rf);
  if (mantel) {
    std::fprintf(f,
                 "\nResemblance matrix DRaoPhyl comparing communities after based on their Rao entropy using "
                 "phylogenetic distances: \n");
    TraceResemblance(f, in.nComm, v.DRf);
  }
  std::fprintf(f, "\n");
}

void WriteJointTraitBlock(std::FILE* f, const JointTraceView& v, int k) {
  const PermTest_FunctionalPhyl_Correl_Input& in = *v.in;
  std::string a, b;
  // Prints the permuted trait matrix Brnd with the arrangement list and the view's current T,
  // which is this iteration's and not the observed one.
  TracePermutedTraits(f, k, in.nOTU, in.nComm, in.nTraits, v.Brnd, v.list, v.T, in.otuNumbers);
  if (in.corrMeasure == 1) {
    std::fprintf(f, "\nResemblance matrix DT between %d communities:\n", in.nComm);
    TraceResemblance(f, in.nComm, v.DT);
  }
  // value holds this iteration's ro(TE) and counter its running count, both passed through
  // JointStatisticText.
  std::fprintf(f, "\nIteration %d\tRandom ro(TE) =\t%s\tCummulative frequency for ro(TE)=%s\n", k,
               JointText(a, v.value[kJTE]), JointText(b, v.counter[kJTE]));
}

void WriteJointCompositionBlock(std::FILE* f, const JointTraceView& v, int k) {
  const PermTest_FunctionalPhyl_Correl_Input& in = *v.in;
  const bool mantel = in.corrMeasure == 1;
  // Eighteen strings: the first statistics line uses five and the phylogenetic line nine pairs;
  // reusing them works because each fprintf has returned before its strings are assigned again.
  std::string t[18];
  TraceIteration(f, k);
  std::fprintf(f, "Permuted belonging matrix (Urnd) based on traits:\n");
  TraceMatrix(f, in.nOTU, in.nTypes, v.Urnd);
  std::fprintf(f, "\nOrder of original OTUs in permuted belongin matrix Urnd:\t");
  TraceList(f, in.nOTU, v.list, in.otuNumbers);
  std::fprintf(f, "\n\nMatrix Xrnd (%d communities by %d PFTs) generated after Urnd (Xrnd = W x Urnd):\n", in.nComm,
               in.nTypes);
  TraceMatrix(f, in.nComm, in.nTypes, v.X);
  if (mantel) {
    std::fprintf(f, "\nResemblance matrix DX between %d communities:\n", in.nComm);
    TraceResemblance(f, in.nComm, v.DX);
  }
  std::fprintf(f,
               "\nIteration %d\tRandom ro(XT) =\t%s\tRandom ro(XE) =\t%s\tRandom ro(XE.T) =\t%s\tCummulative "
               "frequency for ro(XE)=%s\tCummulative frequency for ro(XE.T)=%s\n",
               k, JointText(t[0], v.value[kJXT]), JointText(t[1], v.value[kJXE]), JointText(t[2], v.value[kJXE_T]),
               JointText(t[3], v.counter[kJXE]), JointText(t[4], v.counter[kJXE_T]));
  // Without a phylogeny the block ends here, so Qrnd, P and DP are not read.
  if (!in.phylogeny) return;
  std::fprintf(f, "Permuted belonging matrix (Qrnd) based on phylogeny:\n");
  TraceMatrix(f, in.nOTU, in.nTaxa, v.Qrnd);
  std::fprintf(f, "\nOrder of original OTUs in permuted belongin matrix Qrnd:\t");
  TraceList(f, in.nOTU, v.list, in.otuNumbers);
  std::fprintf(f, "\n\nMatrix Prnd (%d communities by %d taxa) generated after Qrnd (Prnd = W x Qrnd):\n", in.nComm,
               in.nTaxa);
  TraceMatrix(f, in.nComm, in.nTaxa, v.P);
  if (mantel) {
    std::fprintf(f, "\nResemblance matrix DP between %d communities:\n", in.nComm);
    TraceResemblance(f, in.nComm, v.DP);
  }
  // order lists the statistics in the sequence of the labels printed below, PE first. The pair for
  // order[s] goes to t[2s] (value) and t[2s+1] (counter), so s = 3 fills t[6] and t[7] with
  // ro(PX.T). Changing this list without the format string mislabels the output.
  const int order[9] = {kJPE, kJPT, kJPX, kJPX_T, kJTE_P, kJXE_P, kJXE_TP, kJPE_T, kJPE_X};
  for (int s = 0; s < 9; ++s) {
    JointText(t[2 * s], v.value[order[s]]);
    JointText(t[2 * s + 1], v.counter[order[s]]);
  }
  std::fprintf(f,
               "\nIteration %d\tRandom values and cummulative frequencies for the following:\n ro(PE) =\t%s\t%s\n"
               "Random ro(PT) =\t%s\t%s\nRandom ro(PX) =\t%s\t%s\nRandom ro(PX.T) =\t%s\t%s\nRandom ro(TE.P) "
               "=\t%s\t%s\nRandom ro(XE.P) =\t%s\t%s\nRandom ro(XE.TP) =\t%s\t%s\nRandom ro(PE.T) =\t%s\t%s\n"
               "Random ro(PE.X) =\t%s\t%s\n",
               k, t[0].c_str(), t[1].c_str(), t[2].c_str(), t[3].c_str(), t[4].c_str(), t[5].c_str(), t[6].c_str(),
               t[7].c_str(), t[8].c_str(), t[9].c_str(), t[10].c_str(), t[11].c_str(), t[12].c_str(), t[13].c_str(),
               t[14].c_str(), t[15].c_str(), t[16].c_str(), t[17].c_str());
}

void WriteJointSimilarityBlock(std::FILE* f, const JointTraceView& v, int k) {
  const PermTest_FunctionalPhyl_Correl_Input& in = *v.in;
  const bool mantel = in.corrMeasure == 1;
  // Nine strings for the nine values of the R line; the FE line at the end reuses t[0] and t[1].
  std::string t[9];
  TraceIteration(f, k);
  std::fprintf(f, "Permuted similarity matrix (Srnd):\n");
  TraceMatrix(f, in.nOTU, in.nOTU, v.Srnd);
  std::fprintf(f, "\nOrder of original OTUs in permuted similarity matrix Srnd:\t");
  TraceList(f, in.nOTU, v.list, in.otuNumbers);
  std::fprintf(f,
               "\n\nRao entropy vector Rrnd (%d communities) generated after Srnd and expressed as equivalent "
               "number of OTUs (Kembry 2007):\n",
               in.nComm);
  // v.R here holds the entropy of the permuted arrangement, not the observed R.
  TraceRow(f, in.nComm, v.R);
  if (mantel) {
    std::fprintf(f, "\nResemblance matrix DR between %d communities:\n", in.nComm);
    TraceResemblance(f, in.nComm, v.DR);
  }
  // Measures 2 and 3 do not form these three partials, so NaN is passed in their place and prints
  // as NA, whatever value[] holds.
  const double xeR = mantel ? v.value[kJXE_R] : kNotFormed;
  const double teR = mantel ? v.value[kJTE_R] : kNotFormed;
  const double xtR = mantel ? v.value[kJXT_R] : kNotFormed;
  std::fprintf(f,
               "\nIteration %d\tRandom ro(RE) =\t%s\tRandom ro(XR) =\t%s\tRandom ro(TR) =\t%s\tRandom ro(XE.R) "
               "=\t%s\tRandom ro(TE.R) =\t%s\tRandom ro(XT.R) =\t%s\tRandom ro(XE.TR) =\t%s\tCummulative frequency "
               "for ro(RE)=%s\tCummulative frequency for ro(XE.TR)=%s\n",
               k, JointText(t[0], v.value[kJRE]), JointText(t[1], v.value[kJXR]), JointText(t[2], v.value[kJTR]),
               JointText(t[3], xeR), JointText(t[4], teR), JointText(t[5], xtR), JointText(t[6], v.value[kJXE_TR]),
               JointText(t[7], v.counter[kJRE]), JointText(t[8], v.counter[kJXE_TR]));
  // The phylogenetic part needs a phylogeny; SfRnd, Rf and DRf are read only after this check.
  if (!in.phylogeny) return;
  std::fprintf(f, "Permuted phylogenetic similarity matrix (Sf_rnd):\n");
  TraceMatrix(f, in.nOTU, in.nOTU, v.SfRnd);
  std::fprintf(f, "\nOrder of original OTUs in permuted similarity matrix Srnd:\t");
  TraceList(f, in.nOTU, v.list, in.otuNumbers);
  std::fprintf(f,
               "\n\nRao entropy vector Rrnd (%d communities) generated after phylogenetic resemblances Sf_rnd and "
               "expressed as equivalent number of OTUs (Kembry 2007):\n",
               in.nComm);
  TraceRow(f, in.nComm, v.Rf);
  if (mantel) {
    std::fprintf(f, "\nResemblance matrix DR between %d communities:\n", in.nComm);
    TraceResemblance(f, in.nComm, v.DRf);
  }
  // ro(FE) and its counter take t[0] and t[1], which are free again because the previous line has
  // been written.
  std::fprintf(f, "\nIteration %d\tRandom ro(FE) =\t%s\tCummulative frequency for ro(FE)=%s\n", k,
               JointText(t[0], v.value[kJFE]), JointText(t[1], v.counter[kJFE]));
}
