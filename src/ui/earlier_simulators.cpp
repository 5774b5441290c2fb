#include "ui/earlier_simulators.hpp"

#include <gsl/gsl_rng.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "base/arrays.hpp"
#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/printing.hpp"
#include "base/recovery.hpp"
#include "numeric/random.hpp"
#include "simulator/filtering_assembly.hpp"
#include "simulator/input_files.hpp"
#include "simulator/report.hpp"

namespace {

// Row pointers over a nested matrix, for the printing routines.
void WriteMatrix(std::FILE* fp, SimMatrix m) {
  if (m.empty() || m[0].empty()) return;
  std::vector<double*> rows;
  for (auto& row : m) rows.push_back(row.data());
  PrintMatrixTab(fp, static_cast<int>(m.size()), static_cast<int>(m[0].size()), rows.data(), 10);
}

void WriteFile(const char* name, const SimMatrix& m, const char* note) {
  SimulatorFile f(name, "w");
  WriteMatrix(f.fp(), m);
  f.Close();
  if (note) std::fprintf(out, note, name);
}

void WritePerTrait(const char* name, const std::vector<SimMatrix>& perTrait, const char* heading) {
  SimulatorFile f(name, "w");
  for (std::size_t u = 0; u < perTrait.size(); ++u) {
    std::fprintf(f.fp(), heading, static_cast<int>(u) + 1);
    WriteMatrix(f.fp(), perTrait[u]);
    std::fprintf(f.fp(), "\n");
  }
  f.Close();
}

// rows x cols coefficients of a fixed file; a file that does not open is
// code 4, a short or faulty one code 2 (its message given by the reader).
SimMatrix ReadCoefficients(const char* name, int rows, int cols) {
  std::optional<InputStream> stream = OpenInputFile(name);
  if (!stream) RaiseRecovery(kRecoverFailToOpen);
  OwnedMatrix<double> m(rows, cols);
  if (ReadSimulatorMatrix(*stream, name, rows, cols, m.get(), false) != MatrixFileStatus::kOk)
    RaiseRecovery(kRecoverEndOfFile);
  SimMatrix out(rows, std::vector<double>(cols));
  for (int i = 0; i < rows; ++i) std::copy(m[i], m[i] + cols, out[i].begin());
  return out;
}

}  // namespace

void IFAssemblyRulesSimulation() { IFAssemblyRulesSimulation(static_cast<unsigned long>(std::time(nullptr))); }

void IFAssemblyRulesSimulation(unsigned long seed) {
  std::fputs("Specify the number of communities, traits, OTUs and factors\n", out);
  const int n = ReadIntIn("%d\n", "-", 1, 2147483647);
  const int t = ReadIntIn("%d\n", "-", 1, 2147483647);
  const int m = ReadIntIn("%d\n", "-", 1, 2147483647);
  const int f = ReadIntIn("%d\n", "-", 1, 2147483647);
  InitRndNumberGenerator(seed);

  FilteringAssemblyInput in;
  in.B.assign(m, std::vector<double>(t));
  for (auto& row : in.B)
    for (double& v : row) v = gsl_rng_uniform(r);
  WriteFile("TraitData.txt", in.B, "\n\nTrait data saved on file %s\n");

  // The first factor of site s is s, the others 0; each column scaled to unit
  // sum (a column summing to 0 stays 0).
  in.E.assign(n, std::vector<double>(f, 0.0));
  for (int s = 0; s < n; ++s) in.E[s][0] = s + 1;
  UnitSumColumns(in.E);
  WriteFile("E.txt", in.E, "\n\nEnvironmental data saved on file %s\n");

  in.filtering = ReadCoefficients("RegressionCoeff_Filtering.txt", t, 1 + QuadraticTerms(f));
  in.interaction = ReadCoefficients("RegressionCoeff_Interaction.txt", t, 1 + QuadraticTerms(t));
  in.arrivals.assign(n, std::vector<int>(m));
  for (auto& order : in.arrivals) {
    RndList(m, order.data());
    for (int& i : order) --i;
  }

  // The arrival log starts empty at every run.
  SimulatorFile log("T_OTU.txt", "w");
  const FilteringAssemblyResult res = PredictComposition(in, log.fp());
  log.Close();

  WriteFile("E_expanded.txt", res.predictors, "\n\nExpanded matrix with environmental predictors saved on file %s\n");
  WriteFile("CWM.txt", res.cwm, "\n\nCWM data saved on file %s\n");
  WritePerTrait("CWMDeviations.txt", res.deviations, "Deviations between trait %d and expected CWM\n");
  std::fprintf(out, "\n\nCWMDeviations data saved on file %s\n", "CWMDeviations.txt");
  WriteFile("X_Filtering.txt", res.xFiltering,
            "\n\nPredicted fuzzy community matrix based on filtering only saved on file %s\n");
  WriteFile("W_Filtering.txt", res.wFiltering, "\n\nPredicted community matrix based on filtering only saved on file %s\n");
  {
    SimulatorFile g("GowerSimilarityMatrix.txt", "w");
    for (std::size_t u = 0; u < res.similarities.size(); ++u) {
      std::fprintf(g.fp(), "Gower similarity matrix for trait %d\n", static_cast<int>(u) + 1);
      WriteMatrix(g.fp(), res.similarities[u]);
    }
    g.Close();
  }
  WritePerTrait("CWMDeviations_AssemblyRules.txt", res.ruleDeviations,
                "Deviations between trait %d and expected CWM based on assembly rules\n");
  std::fprintf(out, "\n\nCWMDeviations data based on assembly saved on file %s\n", "CWMDeviations_AssemblyRules.txt");
  WriteFile("X_AssemblyRules.txt", res.xRules,
            "\n\nPredicted fuzzy community matrix based on assembly rules only saved on file %s\n");
  WriteFile("W_AssemblyRules.txt", res.wRules,
            "\n\nPredicted community matrix based on assembly rules only saved on file %s\n");
  WriteFile("W_Filtering_and_Assembly.txt", res.wCombined,
            "\n\nPredicted community matrix based on filtering and assembly rules saved on file %s\n");
}
