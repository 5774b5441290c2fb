/*
 * Asks the settings of the randomization tests on the console and runs the chosen test.
 * IFRandomization allocates the work arrays, calls SettingsRnd, names the result files and reads
 * the resemblances. It then calls the test through a RandomizationTests record, so the tests can
 * be replaced. Afterwards it writes the track and frees the arrays. AskRandomizedTraits fills
 * whatRndCh for the random-taxon model, listing traits in hierarchy order when nchor is a
 * permutation.
 */
#include "ui/randomization_dialogs.hpp"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "groups/analysis_questions.hpp"
#include "base/progress.hpp"
#include "session/globals.hpp"
#include "session/result_files.hpp"
#include "session/track_file.hpp"
#include "ui/analysis_dialogs.hpp"
#include "ui/analysis_inputs.hpp"
#include "ui/randomization_inputs.hpp"

namespace {

// True when nchor holds every trait number 1..nch once.
bool HierarchyIsPermutation() {
  // With nch 3, nchor 2 3 1 passes. 2 2 1 fails on the repeat, and 0 or 4 fail the range check.
  if (nchor.size() < nch) return false;
  std::vector<char> seen(static_cast<std::size_t>(nch > 0 ? nch : 0), 0);
  for (int c = 0; c < nch; ++c) {
    const int t = nchor[c];
    if (t < 1 || t > nch || seen[static_cast<std::size_t>(t - 1)]) return false;
    seen[static_cast<std::size_t>(t - 1)] = 1;
  }
  return true;
}

// Steps of the random-taxon model: which traits are randomized.
void AskRandomizedTraits() {
  // This model keeps no richness, keeps the community totals and sets no trait dependency,
  // whatever was asked before.
  keepRichness = 0;
  keepReleveTotal = 1;
  chDependency = 0;
  std::fputs("\nRandomization on the basis of: \n", out);
  std::fputs("   1  all traits\n", out);
  std::fputs("   2  some traits\n", out);
  const int answer = AskOptionNumber("1 2");
  // whatRndCh[0] first takes the answer itself. With 1 every entry becomes 1; with 2 the per-trait
  // answers overwrite it.
  if (whatRndCh.size() > 0) whatRndCh[0] = answer;
  if (answer == 1) {
    for (int c = 0; c < whatRndCh.size(); ++c) whatRndCh[c] = 1;
    return;
  }
  std::fputs("\n", out);
  std::fputs("Select traits:\n", out);
  std::fputs("(enter 0 for exclusion or 1 for inclusion)\n", out);
  const bool ordered = HierarchyIsPermutation();
  // Labels follow hierarchy order when ordered, but the answers fill whatRndCh by position c.
  // Entry c therefore belongs to the trait shown c-th.
  for (int c = 0; c < nch; ++c) std::fprintf(out, "%-2s ", chLabel[ordered ? nchor[c] - 1 : c]);
  std::fputs("\n", out);
  for (int c = 0; c < nch; ++c) whatRndCh[c] = ReadIntIn("%-3d", "0 1");
  // The 0/1 answers stay on one line, and the macro echo then ends that line.
  if (EchoToMacro()) std::fputs("\n", outm);
}

}  // namespace

bool SettingsRnd() {
  // whatRndCh is reallocated only when shorter than nch; a long enough array from the caller keeps
  // its entries.
  if (whatRndCh.size() < nch) whatRndCh = OwnedVector<int>(nch);
  reseTypeRnd = 1;
  // Test 3 forces model 4 and test 1 forces model 1; other tests keep empir_opt as set. Only model
  // 1 asks about richness and totals, and only model 2 asks about traits.
  if (rndTestOpt == 3) {
    empir_opt = 4;
  } else {
    if (rndTestOpt == 1) empir_opt = 1;
    if (empir_opt == 1) {
      std::fputs("\nRichness in each random community: \n", out);
      std::fputs("   1  same as observed\n", out);
      std::fputs("   2  may be the same or less than observed\n", out);
      keepRichness = AskOptionNumber("1 2") == 1 ? 1 : 0;
      std::fputs("\nTotal performance in each random community: \n", out);
      std::fputs("   1  same as observed\n", out);
      std::fputs("   2  variable\n", out);
      keepReleveTotal = AskOptionNumber("1 2") == 1 ? 1 : 0;
    } else if (empir_opt == 2) {
      AskRandomizedTraits();
    }
  }

  // Both are set to 1 without asking. adjacentRelOpt 1 is what later allows the SEF probabilities.
  SMWSize = 1;
  adjacentRelOpt = 1;
  std::fputs("\nEnter number of iterations: ", out);
  // At least one iteration.
  niter = ReadIntIn("%d\n", "-", 1, INT_MAX);

  std::fputs("\nInitialization of the random number generator: \n", out);
  std::fputs("   1  automatic (taken from the clock)\n", out);
  std::fputs("   2  specified by the user\n", out);
  seedOpt = AskOptionNumber("1 2");
  if (seedOpt == 2) {
    std::fprintf(out, "\nEnter seed (integer in the 0 to %u interval):\n", UINT32_MAX);
    // The seed spans the full 32-bit range, so it is read as a whole number and then narrowed to
    // uint32_t.
    rseed = static_cast<std::uint32_t>(ReadWholeNumberIn("%u\n", "-", 0, UINT32_MAX));
  }
  std::fputs("\nProbabilities will be generated.\n", out);

  // Both flags are reset before their questions. Means and deviations are asked only for test 1,
  // and distributions only for test 3, so no earlier value carries over.
  doMeanStOpt = 0;
  if (rndTestOpt == 1) {
    std::fprintf(out, "Find means and standard deviations for resemblances over %d iterations? y/n ", niter);
    doMeanStOpt = ReadCharIn("y n") == 'y' ? 1 : 0;
  }
  doDistrib = 0;
  if (rndTestOpt == 3) {
    std::fputs("Generate frequency distributions too? y/n  ", out);
    if (ReadCharIn("y n") == 'y') {
      std::fputs("Will get frequency distributions of SEF.\n", out);
      // doDistrib 2 marks the SEF distributions.
      doDistrib = 2;
    }
  }
  return true;
}

// The session tests, Randomization and RandomizationSEF.
RandomizationTests DefaultRandomizationTests() {
  RandomizationTests t;
  t.resemblances = Randomization;
  t.sef = RandomizationSEF;
  return t;
}

void IFRandomization() { IFRandomization(DefaultRandomizationTests()); }

void IFRandomization(const RandomizationTests& tests) {
  // One resemblance level per trait, so rese is sized nch by ncsm by ncsm.
  nlev = nch;
  whatRndCh = OwnedVector<int>(nch);
  SettingsRnd();
  rese = OwnedArray3<double>(nlev, ncsm, ncsm);
  aprioriList = OwnedMatrix<int>(tcst, nch);
  whichPrinda = sessionName + prindaExt;
  // SEF probabilities come only with all pairs and a cohe other than 0 or 2. For example, cohe 1
  // gives them, while cohe 2 clears hasProbRo before the test.
  const bool sefProbabilities = adjacentRelOpt == 1 && cohe != 0 && cohe != 2;
  if (!sefProbabilities) hasProbRo = 0;
  // The names go to the test; the flags follow the files it wrote.
  if (empir_opt != 3) whichProbN = sessionName + probNExt;
  if (sefProbabilities) whichProbRo = sessionName + probRoExt;
  if (saveRndData == 'y') whichRndData = sessionName + rndDataExt;
  if (doDistrib > 0) whichRnd = sessionName + ".Rnd";
  ReadResemblance(1, false);
  // Any other test value runs no test and still ends with the report message.
  if (rndTestOpt == 3) {
    tests.sef();
    if (sefProbabilities) hasProbRo = 1;
  } else if (rndTestOpt == 1) {
    tests.resemblances();
    if (empir_opt != 3) hasProbN = 1;
  }
  // The track is written and the arrays are released whichever test ran, so no rese remains
  // afterwards.
  WriteTrack(1);
  dirtyOrig = 1;
  rese.reset();
  aprioriList = OwnedMatrix<int>();
  whatRndCh = OwnedVector<int>();
  ClearLine();
  // The report line names whichPrinda even when no test ran.
  std::fprintf(out, "\n\nResults appended to file %s%s\n", volumeName.c_str(), whichPrinda.c_str());
  if (doDistrib > 0) {
    std::fprintf(out, "Null frequency distributions on file %s%s\n", volumeName.c_str(), whichRnd.c_str());
    std::fputs("Run option F to get histograms\n", out);
  }
  WaitUnlessReplaying();
}
