// The composition file of the plain analysis (the hierarchy file when the
// trait-based approach is none): W as it is, for the analyses that read it.
#pragma once

#include <string>

// Writes folder + name: "otus\tcommunities" on the first line, then one line
// per OTU of W (otus x communities, 0-based), each value "%g" and a tab.
// A file that does not open: fopenck's message and recovery code 4; a write
// or the close that fails: code 3. The old file is replaced only by a
// complete one (base/safe_writer.hpp).
void WriteCompositionFile(const std::string& name, const char* folder, float** W, int otus, int communities);
