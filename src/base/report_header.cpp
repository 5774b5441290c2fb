#include "base/report_header.hpp"

#include "base/progress.hpp"

void WriteReportBanner(std::FILE* fp, const char* title) {
  std::fprintf(fp, "%s\n%s\n%s\n", lineL, title, lineL);
  TimeStamp(fp);
}
