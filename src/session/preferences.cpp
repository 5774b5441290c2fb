#include "session/preferences.hpp"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "session/globals.hpp"
#include "session/safe_writer.hpp"

namespace {

int ReadInt(InputStream& s) {
  int v = 0;
  freadck(s, "%d", &v, VELDRAPrefsName);
  return v;
}

float ReadFloat(InputStream& s) {
  float v = 0;
  freadck(s, "%f", &v, VELDRAPrefsName);
  return v;
}

int ReadLetter(InputStream& s) { return ScanChar(s, "y n", VELDRAPrefsName); }

}  // namespace

void ReadPreferences() {
  std::FILE* fp = std::fopen(VELDRAPrefsName, "r");
  if (!fp) return;
  InputStream s(fp, VELDRAPrefsName, InputStream::kOwnsFile);
  std::string stamp;
  freadck(s, "%63s", &stamp, VELDRAPrefsName);
  if (stamp != versionPref) return;

  isHierarchicalPref = ReadInt(s);
  scatterHSize = ReadFloat(s);
  scatterVSize = ReadFloat(s);
  scatterPointSize = ReadInt(s);
  profileHSize = ReadFloat(s);
  profileVSize = ReadFloat(s);
  profileType = ReadInt(s);
  drawProfPtsOpt = ReadLetter(s);
  profilePointSize = ReadInt(s);
  treeHSize = ReadFloat(s);
  treeVSize = ReadFloat(s);
  const int digits = ReadInt(s);
  if (digits < 0 || digits > kMaxSignificantDigits) {
    std::fprintf(stderr, "\nfile %s ", VELDRAPrefsName);
    Bell();
    throw RecoveryError(kRecoverEndOfFile);
  }
  sDigits = digits;
  maxColsPrint = ReadInt(s);
  maxComponents = ReadInt(s);
  saveStruct = ReadLetter(s);
  saveRndData = ReadLetter(s);
  showMemory = ReadLetter(s);
  countDoubleAbsence = ReadInt(s);
  sqrtDissimOpt_RaoTraits = ReadInt(s) != 0;
  sqrtDissimOpt_RaoPhyl = ReadInt(s) != 0;
  BealsIncludeOpt = ReadInt(s) != 0;
  freadck(s, "%lf", &overfitFactorPCARegr, VELDRAPrefsName);
  twoTailedTestMantel = ReadInt(s) != 0;
  nProcessors = ReadInt(s);
}

void WritePreferences() {
  SafeFileWriter w(VELDRAPrefsName);
  w.Printf("%s\n", versionPref);
  w.Printf("%d\n", isHierarchicalPref);
  w.Printf("%f\n", static_cast<double>(scatterHSize));
  w.Printf("%f\n", static_cast<double>(scatterVSize));
  w.Printf("%d\n", scatterPointSize);
  w.Printf("%f\n", static_cast<double>(profileHSize));
  w.Printf("%f\n", static_cast<double>(profileVSize));
  w.Printf("%d\n", profileType);
  w.Printf("%c\n", drawProfPtsOpt);
  w.Printf("%d\n", profilePointSize);
  w.Printf("%f\n", static_cast<double>(treeHSize));
  w.Printf("%f\n", static_cast<double>(treeVSize));
  w.Printf("%d\n", sDigits);
  w.Printf("%d\n", maxColsPrint);
  w.Printf("%d\n", maxComponents);
  w.Printf("%c\n", saveStruct);
  w.Printf("%c\n", saveRndData);
  w.Printf("%c\n", showMemory);
  w.Printf("%d\n", countDoubleAbsence);
  w.Printf("%d\n", sqrtDissimOpt_RaoTraits ? 1 : 0);
  w.Printf("%d\n", sqrtDissimOpt_RaoPhyl ? 1 : 0);
  w.Printf("%d\n", BealsIncludeOpt ? 1 : 0);
  w.Printf("%g\n", overfitFactorPCARegr);
  w.Printf("%d\n", twoTailedTestMantel ? 1 : 0);
  w.Printf("%d\n", nProcessors);
  TimeStamp(w.fp());
  w.Check();
  w.Commit();
}
