/*
 * Copies a caller's inputs and options into the joint test record field by field, so that both
 * callers set the record in one place.
 */
#include "functional/permutation_test_record.hpp"

// Only pointers are copied, so the record shares the caller's arrays and the caller keeps
// ownership of them. Fields not assigned here, such as the statistics, the probabilities and the
// observation counts, keep their member defaults.
PermTest_FunctionalPhyl_Correl_Input JointTestRecord(const JointTestInputs& in, const JointTestOptions& o) {
  PermTest_FunctionalPhyl_Correl_Input r;
  r.nIter = o.iterations;
  r.nTraits = in.nTraits;
  r.traitSelection = in.traitSelection;
  r.nOTU = in.nOTU;
  r.nTypes = in.nTypes;
  r.nTaxa = in.nTaxa;
  r.nEnv = in.nEnv;
  r.nComm = in.nComm;
  r.nPhylVar = in.nPhylVar;
  r.B = in.B;
  r.Sb = in.Sb;
  r.phylVar = in.phylVar;
  r.Sf = in.Sf;
  r.E = in.E;
  r.U = in.U;
  r.Q = in.Q;
  r.W = in.W;
  r.DE = in.DE;
  r.DY = in.DY;
  r.DZ = in.DZ;
  r.Y = in.Y;
  r.Z = in.Z;
  // The enum options are converted to the integer codes that the record stores.
  r.reseOpt = OptionCode(o.communityResemblance);
  r.corrMeasure = OptionCode(o.correlation);
  r.overfitFactor = o.overfitFactor;
  r.saveIntermediate = o.saveIntermediate;
  r.weightedNullModel = o.weightedNullModel;
  r.phylogeny = o.phylogeny;
  r.SfIsDissimilarity = o.SfIsDissimilarity;
  r.sqrtRaoTraits = o.sqrtRaoTraits;
  r.sqrtRaoPhyl = o.sqrtRaoPhyl;
  r.restrictPermutation = OptionCode(o.restriction);
  r.nesting = in.nesting;
  r.emptyCommunitiesWithoutT = in.emptyCommunitiesWithoutT;
  r.otuNumbers = in.otuNumbers;
  r.keepOutputs = o.keepOutputs;
  r.twoTailed = o.twoTailed;
  r.T = in.T;
  r.X = in.X;
  r.P = in.P;
  r.R = in.R;
  r.Rf = in.Rf;
  r.rndDataFile = in.rndDataFile;
  return r;
}
