/*
 * Connects the community-dynamics analyses to the session globals. CurrentDynamicsSession copies
 * the session's counts, labels, options and chart preferences into a DynamicsSession. It also
 * hands over two callbacks: one loads a level of resemblances, the other commits results back. An
 * analysis returns a DynamicsOutcome whose negative fields mean "unchanged", and
 * StoreDynamicsOutcome writes only the others back to the globals. Each menu entry first names the
 * result files it will produce. It then runs the analysis on a fresh view, and only complexity and
 * velocity save the track when they commit.
 */
#include "ui/dynamics_adapters.hpp"

#include <algorithm>

#include "base/option_text.hpp"
#include "dynamics/complexity.hpp"
#include "dynamics/interpolation.hpp"
#include "dynamics/markov.hpp"
#include "dynamics/profile_dynamics.hpp"
#include "dynamics/velocity.hpp"
#include "session/globals.hpp"
#include "session/result_files.hpp"
#include "session/track_file.hpp"
#include "ui/further_settings.hpp"
#include "ui/menu_header.hpp"

namespace {

std::vector<std::string> Labels(const OwnedMatrix<char>& labels, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n && i < labels.rows(); ++i) out.emplace_back(labels[i]);
  return out;
}

// The resemblances of one level, read into the session cube and copied out.
OwnedMatrix<double> LoadLevelResemblance(int selector, int level) {
  reseTypeOrd = selector;
  // Selector 2 adds one plane to the cube, so with nch 3 there are 4 planes. The requested 1-based
  // level is clamped into them: level 0 reads plane 0, level 9 reads plane 3. reseTypeOrd and rese
  // stay changed in the session after the call.
  nlev = nch + (selector == 2 ? 1 : 0);
  rese = OwnedArray3<double>(nlev, ncsm + 1, ncsm + 1);
  ReadResemblance(selector, false);
  OwnedMatrix<double> d(ncsm, ncsm);
  const int l = std::clamp(level - 1, 0, nlev - 1);
  for (int i = 0; i < ncsm; ++i) std::copy(rese[l][i], rese[l][i] + ncsm, d[i]);
  return d;
}

}  // namespace

void StoreDynamicsOutcome(const DynamicsOutcome& o) {
  // A negative field means the analysis left that value alone, so only fields of zero or more
  // overwrite the session state.
  if (o.hasComplexity >= 0) hasComplexity = o.hasComplexity;
  if (o.hasVelocity >= 0) hasVelocity = o.hasVelocity;
  if (o.hasRoVelComplex >= 0) hasRoVelComplex = o.hasRoVelComplex;
  if (o.hasRoVelComplexPROB >= 0) hasRoVelComplexPROB = o.hasRoVelComplexPROB;
  if (o.whichEnv >= 0) whichEnv = o.whichEnv;
  if (o.reseTypeOrd >= 0) reseTypeOrd = o.reseTypeOrd;
  if (o.rseed >= 0) rseed = static_cast<std::uint32_t>(o.rseed);
  // Type counts are copied level by level only as far as both the outcome's list and rcst reach.
  for (int l = 0; l < static_cast<int>(o.typeCounts.size()) && l < rcst.size(); ++l) rcst[l] = o.typeCounts[l];
  if (o.roFrom >= 0) roFrom = o.roFrom;
  // The fixed profile bounds are stored only together with a scale choice of zero or more.
  if (o.whichScale >= 0) {
    whichScale = o.whichScale;
    minRoFix = o.minRoFix;
    maxRoFix = o.maxRoFix;
  }
}

DynamicsSession CurrentDynamicsSession(bool saveTrack) {
  DynamicsSession s;
  s.folder = volumeName;
  s.sessionName = sessionName;
  // With no hierarchy file named, the session's own name + "Hie.txt" is assumed.
  s.hierFile = whichHier.empty() ? sessionName + "Hie.txt" : whichHier;
  s.ncsm = ncsm;
  s.nch = nch;
  s.nenv = nenv;
  s.pooling = static_cast<OtuPooling>(poolCSTopt);
  s.isHierarchical = isHierarchical;
  s.sDigits = sDigits;
  s.env = nenv > 0 ? env.get() : nullptr;
  s.envLabels = Labels(envLabel, nenv);
  s.communityLabels = Labels(reLabel, ncsm);
  s.whichEnv = whichEnv;
  s.resemblance = SessionResemblanceUse();
  s.seedOpt = seedOpt;
  s.rseed = static_cast<long>(rseed);
  s.hasComplexity = hasComplexity;
  s.hasVelocity = hasVelocity;
  s.hasRoVelComplex = hasRoVelComplex;
  s.hasRoVelComplexPROB = hasRoVelComplexPROB;
  s.menu = &Menu;
  s.loadResemblance = LoadLevelResemblance;
  // The commit stores the outcome, then writes the track file only when the view was made with
  // saveTrack true.
  s.commit = [saveTrack](const DynamicsOutcome& o) {
    StoreDynamicsOutcome(o);
    if (saveTrack) WriteTrack(1);
  };
  s.profileHSize = profileHSize;
  s.profileVSize = profileVSize;
  s.profileType = profileType;
  s.drawProfPtsOpt = drawProfPtsOpt;
  s.profilePointSize = profilePointSize;
  // rese_opt is 1-based, so its option text is looked up at rese_opt - 1.
  s.resemblanceText = OptionText(rese_optInfo, rese_opt - 1);
  s.optmain1 = static_cast<char>(optmain1);
  s.formattedDataFile = whichFormda;
  return s;
}

void IFComplexity() {
  whichPrinda = sessionName + kPrindaSuffix;
  whichComplexity = sessionName + kComplexitySuffix;
  IFComplexity(CurrentDynamicsSession(true));
}

void IFVelocity() {
  whichPrinda = sessionName + kPrindaSuffix;
  whichVelocity = sessionName + kVelocitySuffix;
  IFVelocity(CurrentDynamicsSession(true));
}

void IFComplexityVelocity() {
  whichPrinda = sessionName + kPrindaSuffix;
  whichRoVelComplex = sessionName + kRoVelComplexSuffix;
  whichComplexity = sessionName + kComplexitySuffix;
  whichVelocity = sessionName + kVelocitySuffix;
  IFComplexityVelocity(CurrentDynamicsSession(true));
}

// Profile dynamics, interpolation and Markov chains get views whose commit never writes the track;
// Markov alone names the print file first.
void IFProfileDynamics() { IFProfileDynamics(CurrentDynamicsSession(false)); }

void IFInterpolation() { IFInterpolation(CurrentDynamicsSession(false)); }

void Markov() {
  whichPrinda = sessionName + kPrindaSuffix;
  Markov(CurrentDynamicsSession(false));
}
