#include "ui/placeholders.hpp"

#include <cstdio>

#include "base/console.hpp"

void NotAvailableYet(const char* what) { std::fprintf(out, "\n%s is not available in this build yet.\n", what); }

void IFHierarchicalAccum() { NotAvailableYet("Functional analysis"); }

void IFChOrderSearch() { NotAvailableYet("Ranking traits"); }

void IFAssemblyRulesSimulation_EnvFeedback_TypeI_II_Error() { NotAvailableYet("The community assembly simulator"); }
