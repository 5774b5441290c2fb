/*
 * Prints the not-available message for what on the console output.
 */
#include "ui/placeholders.hpp"

#include <cstdio>

#include "base/console.hpp"

void NotAvailableYet(const char* what) { std::fprintf(out, "\n%s is not available in this build yet.\n", what); }

