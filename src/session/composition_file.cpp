#include "session/composition_file.hpp"

#include <cstdio>

#include "base/file_access.hpp"
#include "base/recovery.hpp"

void WriteCompositionFile(const std::string& name, const char* folder, float** W, int otus, int communities) {
  std::FILE* fp = fopenck(name, folder, "w");
  if (!fp) RaiseRecovery(kRecoverFailToOpen);
  UniqueFile file(fp);
  std::fprintf(fp, "%d\t%d\n", otus, communities);
  for (int i = 0; i < otus; ++i) {
    for (int c = 0; c < communities; ++c) std::fprintf(fp, "%g\t", static_cast<double>(W[i][c]));
    std::fputs("\n", fp);
  }
  CloseChecked(file);  // code 3 when a write or the close failed
}
