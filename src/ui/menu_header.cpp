#include "ui/menu_header.hpp"

#include <cstdio>

#include "base/console.hpp"
#include "base/progress.hpp"
#include "session/globals.hpp"

std::string sessionShortName;

void Menu(const char* title) {
  ClearLine();
  std::fprintf(out, "\n\n%-47s%23s\n%s\n", title ? title : "", sessionShortName.c_str(), lineL);
}
