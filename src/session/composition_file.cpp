#include "session/composition_file.hpp"

#include <cstdio>

#include "base/safe_writer.hpp"

void WriteCompositionFile(const std::string& name, const char* folder, float** W, int otus, int communities) {
  SafeFileWriter file((folder ? std::string(folder) : std::string()) + name);
  std::FILE* fp = file.fp();
  std::fprintf(fp, "%d\t%d\n", otus, communities);
  for (int i = 0; i < otus; ++i) {
    for (int c = 0; c < communities; ++c) std::fprintf(fp, "%g\t", static_cast<double>(W[i][c]));
    std::fputs("\n", fp);
  }
  file.Commit();  // code 3 when a write or the close failed; the old file is replaced only then
}
