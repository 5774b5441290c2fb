// The lines that open every analysis report: the program's version line, the
// rule, and the banner (rule, title, rule, the date and time of the run).
// The identity lines that follow (session, data files) belong to each report.
#pragma once

#include <cstdio>
#include <string>

inline constexpr char version[] = "CHARACTER-BASED COMMUNITY ANALYSIS                    VELDRA v.2.11.08";
inline constexpr char lineL[] = "----------------------------------------------------------------------";

// lineL, the title, lineL (each on its own line), then TimeStamp.
void WriteReportBanner(std::FILE* fp, const char* title);

// The banner, then the session lines of the trait-based analyses:
// "Session:          %s\n", "Formatted data:   %s\n", "Unformatted data: %s\n\n".
void WriteSessionReportHeader(std::FILE* fp, const char* title, const std::string& session,
                              const std::string& formattedData, const std::string& rawData);
