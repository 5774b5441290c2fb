// Session names typed at the console. A session's files are its name
// followed by a suffix in the current folder, so a name must not lead
// elsewhere: a name holding "/" or a NUL byte, or one that is "." or "..",
// is refused and asked again. Names are cut to the bytes their buffers keep,
// between letters (a UTF-8 letter is never split).
#pragma once

#include <cstddef>
#include <string>

// Prints `prompt` and reads one blank-delimited word into tempName (the
// macro echo as ReadStringIn's), until the first `keep` bytes of it, cut
// between letters, make an accepted name; returns that name. A refused name
// gets the bell (stdout), "\nIncorrect input = %s. Reenter.\n" with the
// name and "Accepted input: a name without /, other than . and ..\n"
// (stderr). End of input: code 2.
std::string AskSessionName(const char* prompt, std::size_t keep);

// True when `name` can name session files in the current folder: not empty,
// no "/" and no NUL byte, neither "." nor "..".
bool IsAcceptedSessionName(const std::string& name);
