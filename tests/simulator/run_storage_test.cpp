// The ceiling of a whole simulator run: the values its matrices hold at once
// in each mode, the edge of the ceiling, and the count the refusal names.
// Reference values: tests/reference/simulator_run_storage.py.
#include <gtest/gtest.h>

#include <string>

#include "simulator/settings.hpp"

namespace simulator_run_storage_test {

namespace {

TEST(SimulatorRunStorage, ValuesOfEachModeMatchTheInventory) {
  struct Case {
    SimulatorMode mode;
    SimulatorRunCounts counts;
    double values;
  };
  const Case cases[] = {
      {SimulatorMode::kAssembly, {3, 20000, 2, 2, false}, 380074},
      {SimulatorMode::kEvaluation, {3, 20000, 2, 2, false}, 800560113},
      {SimulatorMode::kEvaluation, {3, 5, 2, 2, true}, 314},
      {SimulatorMode::kFeedbackOnly, {4, 6, 3, 2, false}, 208},
      {SimulatorMode::kFiltering, {4, 6, 3, 2, false}, 574},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SimulatorRunValues(c.mode, c.counts), c.values) << static_cast<int>(c.mode) << " " << c.counts.otus;
}

// The largest OTU count within 2^28 values is taken, one more refused with
// the count to lower; the counts typed at their largest do not overflow.
TEST(SimulatorRunStorage, TheCeilingAtItsEdgeAndTheCountToLower) {
  struct Case {
    SimulatorMode mode;
    SimulatorRunCounts largest;  // the largest OTU count that fits
  };
  const Case cases[] = {
      {SimulatorMode::kEvaluation, {3, 11578, 2, 2, false}},
      {SimulatorMode::kAssembly, {3, 14128178, 2, 2, false}},
      {SimulatorMode::kFiltering, {4, 7322, 3, 2, false}},
      {SimulatorMode::kFeedbackOnly, {4, 10324438, 3, 2, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    EXPECT_EQ(SimulatorRunRefusal(c.mode, c.largest), "");
    SimulatorRunCounts more = c.largest;
    ++more.otus;
    const std::string refusal = SimulatorRunRefusal(c.mode, more);
    EXPECT_EQ(refusal.rfind("\nThis run would hold ", 0), 0u) << refusal;
    EXPECT_NE(refusal.find(" values at once, more than the 268435456 allowed (2 GiB of doubles): lower the number of "
                           "OTUs (" +
                           std::to_string(more.otus) + ").\n"),
              std::string::npos)
        << refusal;
  }
  EXPECT_EQ(SimulatorRunRefusal(SimulatorMode::kEvaluation, {3, 20000, 2, 2, false}),
            "\nThis run would hold 800560113 values at once, more than the 268435456 allowed (2 GiB of doubles): "
            "lower the number of OTUs (20000).\n");
  // Many factors with interactions: the factors are named.
  EXPECT_NE(SimulatorRunRefusal(SimulatorMode::kAssembly, {10, 10, 10, 30000, true}).find("number of factors (30000)"),
            std::string::npos);
  // Every count at its largest: refused, no overflow.
  const std::string all = SimulatorRunRefusal(SimulatorMode::kFiltering, {2147483647, 2147483647, 2147483647, 2147483647});
  EXPECT_EQ(all.rfind("\nThis run would hold ", 0), 0u) << all;
}

}  // namespace

}  // namespace simulator_run_storage_test
