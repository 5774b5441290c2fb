// Stand-ins for the dialogs and analyses that are not in this build yet.
// Each prints "\n%s is not available in this build yet.\n" with what it
// stands for on `out` and returns, so that its menu is shown again. Each is
// replaced, in one place, by the real routine of the same name: delete its
// definition here and include the real header in menus.cpp.
#pragma once

// The message itself, for a menu answer whose routine is not built yet.
void NotAvailableYet(const char* what);
