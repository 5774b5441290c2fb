// H on a data set the simulator wrote with two sites left without any
// individual (tests/reference/simulator_empty_sites/): the simulator tests
// it over the six other sites, E standardised over them, and H, given the
// same files as a session, leaves the two sites out and forms E over the
// six, so it gives the simulator's values (numpy's replay,
// simulator_empty_sites.out; E reaches H through its single-precision
// session file, hence the tolerance).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "e2e/functional_report.hpp"
#include "e2e/run_binary.hpp"

namespace e2e_simulated_data_set_test {

namespace {

std::vector<std::vector<std::string>> Rows(const std::string& file, int rows) {
  std::istringstream in(test_common::ReadWholeFile(std::string(VELDRA_SOURCE_DIR) +
                                                   "/tests/reference/simulator_empty_sites/" + file));
  std::vector<std::vector<std::string>> out;
  std::string line;
  while (static_cast<int>(out.size()) < rows && std::getline(in, line)) {
    std::istringstream cells(line);
    std::vector<std::string> row;
    for (std::string v; cells >> v;) row.push_back(v);
    out.push_back(row);
  }
  return out;
}

TEST(SimulatedDataSet, HGivesTheSimulatorsValuesOverTheSitesWithIndividuals) {
  e2e::Session s;
  // B: 6 OTUs by 2 traits; W: the simulator's sites by OTUs, written with
  // the OTUs in rows; E: one variable of the 8 sites, one site a line.
  std::string b, w, e;
  for (const auto& row : Rows("B_Simulated.txt", 6)) b += row[0] + " " + row[1] + "\n";
  const auto sites = Rows("W_Simulated.txt", 8);
  for (int k = 0; k < 6; ++k) {
    for (int i = 0; i < 8; ++i) w += sites[i][k] + (i < 7 ? " " : "\n");
  }
  const auto variable = Rows("E_Simulated.txt", 1);
  for (const std::string& v : variable.at(0)) e += v + "\n";
  s.Write("sim_B.txt", b);
  s.Write("sim_W.txt", w);
  s.Write("sim_E.txt", e);
  e2e::RunResult r = s.Run(
      "N\nsim\n1\nsim_B.txt\n0\nsim_W.txt\n0\n1\nsim_E.txt\n"
      "6\n2\n1\n2\nk\n3 3\ny\n0\n"  // OTUs, traits, default labels, OTUs as rows, both quantitative
      "8\n1\n2\n"                   // sites, default labels, sites as columns
      "1\n1\n2\nC\nX\n");           // one variable, default label, different units
  ASSERT_EQ(r.status, 0) << r.err;
  // Each OTU its own crisp type, Mantel with Euclidean distances, both traits.
  r = s.Run("O\nsim\nV\nH\nk\n1 2 3 4 5 6\n0\n49\n0\n2\n777\n1\n6\n2\n1 1\ny\nn\n\nC\nC\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string report = s.Read("simPrinda.txt");
  EXPECT_NE(report.find("left out of the statistics: 2 of 8"), std::string::npos) << report;
  const struct {
    const char* label;
    double simulator;
  } cases[] = {
      {"Convergence (TCAP): r(TE)=", 0.2634057322},
      {"Both TCAP and Divergence (TDAP): r(XE)=", -0.1400405997},
      {"TDAP: r(XE.T)=", -0.4025950837},
      {"Alpha divergence (correlation between environmental variables and Rao entropy): r(RE)=", 0.1996373453},
      {"Beta divergence: r(XE.TR)=", -0.3716084968},
  };
  for (const auto& c : cases) EXPECT_NEAR(e2e::PrintedValue(report, c.label), c.simulator, 1e-5) << c.label;
}

}  // namespace

}  // namespace e2e_simulated_data_set_test
