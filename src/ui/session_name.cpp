/*
 * Reads session names until one cannot name a file outside the current folder.
 */
#include "ui/session_name.hpp"

#include <cstdio>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "session/globals.hpp"

bool IsAcceptedSessionName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string AskSessionName(const char* prompt, std::size_t keep) {
  for (;;) {
    std::fputs(prompt, out);
    ReadStringIn("%s\n", tempName);
    // The cut comes before the check, so only the kept bytes (at most `keep`) are judged and
    // returned.
    const std::string name(CutAtCharacter(tempName, keep));
    if (IsAcceptedSessionName(name)) return name;
    Bell();
    std::fprintf(stderr, "\nIncorrect input = %s. Reenter.\n", name.c_str());
    std::fputs("Accepted input: a name without /, other than . and ..\n", stderr);
  }
}
