// The earlier simulators, run outside any session: the feedback-only
// assembly (one data set, no test evaluation) and the filtering and
// assembly-rules predictor of community composition. Their files have fixed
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

// Asks the sizes, the trait file (data or correlation matrix), the initial
// conditions, the response and effect parameters, the capacity, the density
// weight, the number of iterations and whether to save the intermediate
// files; runs one assembly with ecosystem feedback (the generator seeded with
// the calendar time) and writes "FinalSimulatedData.txt" and the raw
// matrices. A file that is refused is asked again; an output file that
// cannot be opened ends the run with code 4, every old file left whole.
void IFAssemblyRulesSimulation_EnvFeedback();
// The same with the given seed.
void IFAssemblyRulesSimulation_EnvFeedback(unsigned long seed);
