/*
 * Helpers shared by the dynamics analyses: the time-variable prompt, reading one level's table
 * from the hierarchy file, reading side-file values, printing NaN as NA, and opening and
 * announcing the appended report. Each takes the session by const reference.
 */
#include "dynamics/dynamics_session.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "base/safe_writer.hpp"
#include "functional/hierarchy_tables.hpp"

int AskTimeVariable(const DynamicsSession& session, const char* listIntro, const char* prompt) {
  // The count is clamped to the labels present, so envLabels is never indexed past its end.
  const int nenv = std::min<int>(session.nenv, static_cast<int>(session.envLabels.size()));
  for (;;) {
    std::fputs(listIntro, out);
    for (int v = 0; v < nenv; ++v) std::fprintf(out, "%3s\t", session.envLabels[v].c_str());
    std::fputs(prompt, out);
    std::string word;
    ReadStringIn("%s\n", word);
    // "end" keeps the current time variable only when it is a valid index. Otherwise, like any
    // unmatched word, it prints kEnterAgain and asks again, with no limit on retries.
    if (word == "end" && session.whichEnv >= 0 && session.whichEnv < nenv) return session.whichEnv;
    for (int v = 0; v < nenv; ++v)
      if (word == session.envLabels[v]) return v;
    std::fputs(kEnterAgain, stderr);
  }
}

bool RefuseWithoutTimeVariable(const DynamicsSession& session) {
  if (session.nenv > 0 && session.env && static_cast<int>(session.envLabels.size()) >= session.nenv) return false;
  std::fputs("\nNo environmental variable to take as time scale.\n", out);
  return true;
}

OwnedMatrix<float> ReadLevelTable(const DynamicsSession& session, int level, std::vector<int>& typeCounts) {
  HierarchyReadRequest request;
  request.folder = session.folder;
  request.name = session.hierFile;
  // Hierarchical files read levels 1..level, clamped to 1..nch, and keep the last of them,
  // 0-based. For example, level 3 of 5 reads 3 blocks and keeps index 2.
  request.nBlocks = session.isHierarchical == 0 ? 1 : std::max(1, std::min(level, session.nch));
  request.nComm = session.ncsm;
  request.keepOnly = std::min(level, request.nBlocks) - 1;
  HierarchyTables tables = ReadHierarchyTables(request);
  typeCounts = tables.rows;
  // The kept table is moved out; the others go with tables.
  return std::move(tables.tables[request.keepOnly]);
}

void ReadSideValues(InputStream& s, int n, float* v) {
  for (int i = 0; i < n; ++i) freadck(s, "%f", &v[i]);
}

void ReadSideValues(InputStream& s, int n, double* v) {
  for (int i = 0; i < n; ++i) freadck(s, "%lf", &v[i]);
}

InputStream OpenSideFile(const DynamicsSession& session, const std::string& name) {
  std::optional<InputStream> s = OpenInputFile(name, session.folder.c_str());
  // A file that cannot be opened raises kRecoverFailToOpen rather than returning.
  if (!s) RaiseRecovery(kRecoverFailToOpen);
  return std::move(*s);
}

void PrintValueOrNA(std::FILE* fp, const char* before, double v, const char* after) {
  std::fputs(before, fp);
  if (std::isnan(v))
    std::fputs("NA", fp);
  else
    std::fprintf(fp, "%g", v);
  std::fputs(after, fp);
}

void PrintVectorTabNA(std::FILE* fp, int n, const double* v, int digits) {
  for (int i = 0; i < n; ++i) {
    if (std::isnan(v[i]))
      std::fputs("NA\t", fp);
    else
      std::fprintf(fp, "%.*g\t", digits, v[i]);
  }
  std::fputs("\n", fp);
}

SafeFileWriter OpenReportAppend(const DynamicsSession& session, const std::string& file) {
  return SafeFileWriter(session.folder + file, SafeFileWriter::kAppend);
}

void ShowResultsAppended(const DynamicsSession& session, const std::string& file) {
  ClearLine();
  std::fprintf(out, "\n\nResults appended to file %s%s\n", session.folder.c_str(), file.c_str());
  // Under a macro there is no flush and no pause, so batch runs do not stop here.
  if (!runMacro) {
    FlushConsole();
    Wait();
  }
}
