// The community-dynamics analyses as the dynamics menu calls them, without
// arguments: each fills the analysis' view of the session from the session
// state, runs it, and stores what it hands back (flags, the time variable,
// the type counts, the seed, the profile's scale), saving the track file
// where the analysis says so.
#pragma once

#include "dynamics/dynamics_session.hpp"

// The view of the current session; `saveTrack`: the commit also writes the
// track file.
DynamicsSession CurrentDynamicsSession(bool saveTrack);
// Stores an outcome in the session state.
void StoreDynamicsOutcome(const DynamicsOutcome& outcome);

void IFComplexity();
void IFVelocity();
void IFComplexityVelocity();
void IFProfileDynamics();
void IFInterpolation();
void Markov();
