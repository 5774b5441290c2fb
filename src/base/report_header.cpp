/*
 * Writes the opening lines of a report: rule, title, rule and the time stamp, then for session
 * reports three labelled identity lines and a blank line.
 */
#include "base/report_header.hpp"

#include "base/progress.hpp"

void WriteReportBanner(std::FILE* fp, const char* title) {
  std::fprintf(fp, "%s\n%s\n%s\n", lineL, title, lineL);
  TimeStamp(fp);
}

void WriteSessionReportHeader(std::FILE* fp, const char* title, const std::string& session,
                              const std::string& formattedData, const std::string& rawData) {
  WriteReportBanner(fp, title);
  std::fprintf(fp, "Session:          %s\n", session.c_str());
  std::fprintf(fp, "Formatted data:   %s\n", formattedData.c_str());
  std::fprintf(fp, "Unformatted data: %s\n\n", rawData.c_str());
}
