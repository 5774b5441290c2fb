#include "ui/placeholders.hpp"

#include <cstdio>

#include "base/console.hpp"

namespace {
void NotAvailable(const char* what) { std::fprintf(out, "\n%s is not available in this build yet.\n", what); }
}  // namespace

int SetFormda() {
  NotAvailable("The session-data menu");
  return 1;
}

void FrequencyTraitsScalingUp() { NotAvailable("The trait-average scaling-up"); }

void IFAssemblyRulesSimulation_EnvFeedback_TypeI_II_Error() { NotAvailable("The community assembly simulator"); }
