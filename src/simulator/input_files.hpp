// The check of the simulator's correlation matrices (the files themselves
// are read by the console dialogue, ui/simulator_dialog.hpp).
#pragma once

// True when the n x n matrix is symmetric within 1e-6 and choldc accepts a
// copy of it (choldc prints "\ncholdc failed" when it does not; an
// asymmetric matrix prints the same).
template <class T>
bool IsPositiveDefiniteCorrelation(int n, T** a);
