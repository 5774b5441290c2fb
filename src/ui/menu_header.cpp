/*
 * Prints the menu header and wraps the small prompts that menus and dialogs share, all written on
 * `out`.
 */
#include "ui/menu_header.hpp"

#include <cctype>
#include <cstdio>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/progress.hpp"
#include "session/globals.hpp"

std::string sessionShortName;

void Menu(const char* title) {
  ClearLine();
  // A null title prints as empty; a title longer than 47 columns pushes the session name right
  // instead of being cut.
  std::fprintf(out, "\n\n%-47s%23s\n%s\n", title ? title : "", sessionShortName.c_str(), lineL);
}

// The cast to unsigned char keeps negative char values out of toupper, which is undefined for
// them.
int UpperLetter(int c) { return std::toupper(static_cast<unsigned char>(c)); }

int MenuChoice(const char* title, const char* options, const char* accepted, const char* afterLetter) {
  Menu(title);
  std::fputs("Options:\n", out);
  std::fputs(options, out);
  std::fputs("Type option: ", out);
  const int letter = UpperLetter(ReadCharIn(accepted));
  std::fputs(afterLetter, out);
  return letter;
}

int AskOption(const char* accepted) {
  std::fputs("Type option no.: ", out);
  return ReadIntIn("%d\n", accepted);
}

void Print(const char* text) { std::fputs(text, out); }
void PrintSeparator() { std::fprintf(out, "%s\n", lineL); }

int AskPromptedCount(const char* prompt, int most) {
  std::fputs(prompt, out);
  // The accepted range is 1 to most, with most defaulting to the largest int.
  return ReadIntIn("%d\n", "-", 1, most);
}
