// The earlier simulators, run outside any session: the filtering and
// assembly-rules predictor of community composition. Its files have fixed
// names in the current folder.
#pragma once

// Asks the numbers of communities, traits, OTUs and factors, draws the traits
// and the arrival orders (the generator seeded with the calendar time),
// reads "RegressionCoeff_Filtering.txt" and "RegressionCoeff_Interaction.txt"
// and writes the predicted compositions. A coefficient file that cannot be
// opened ends the run with code 4; one that is short or holds a value that
// is not a finite number, with code 2 after its message.
void IFAssemblyRulesSimulation();
// The same with the given seed.
void IFAssemblyRulesSimulation(unsigned long seed);
