// Profile of a community-dynamics series over time: diversity, total or
// structural complexity, velocity of community change, or the sliding-window
// correlations of velocity with them and their probabilities, read from the
// side files and charted to "ProfileData.txt".
//
// Series options (roFrom): 9 diversity, 10 total complexity, 11 structural
// complexity (complexity side file, time from an environmental variable), 12
// velocity (velocity side file; a velocity not computable is charted as
// DBL_MAX, the chart's gap), 13-15 correlations and 16-18 their
// probabilities (correlation side file). Only the options whose side file
// exists are listed and accepted.
#pragma once

#include "dynamics/dynamics_session.hpp"

// Whether series option 9..18 can be drawn in this session.
bool ProfileSeriesAvailable(const DynamicsSession& session, int option);

// The analysis.
void IFProfileDynamics(const DynamicsSession& session);
