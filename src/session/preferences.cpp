#include "session/preferences.hpp"

#include <cstdio>
#include <string>
#include <variant>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/progress.hpp"
#include "base/recovery.hpp"
#include "session/globals.hpp"
#include "session/safe_writer.hpp"

namespace {

// A letter field (y or n), held in an int.
struct Letter {
  int* value;
};

// Lines 2 to 25 in file order: integers "%d", floats "%f", letters "%c",
// booleans as 0 or 1, and one double "%g".
using PreferenceLine = std::variant<int*, float*, Letter, bool*, double*>;
const PreferenceLine kLines[] = {
    &isHierarchicalPref, &scatterHSize,           &scatterVSize,          &scatterPointSize,
    &profileHSize,       &profileVSize,           &profileType,           Letter{&drawProfPtsOpt},
    &profilePointSize,   &treeHSize,              &treeVSize,             &sDigits,
    &maxColsPrint,       &maxComponents,          Letter{&saveStruct},    Letter{&saveRndData},
    Letter{&showMemory}, &countDoubleAbsence,     &sqrtDissimOpt_RaoTraits, &sqrtDissimOpt_RaoPhyl,
    &BealsIncludeOpt,    &overfitFactorPCARegr,   &twoTailedTestMantel,   &nProcessors};

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

[[noreturn]] void FailedPreference() {
  std::fprintf(stderr, "\nfile %s ", VELDRAPrefsName);
  Bell();
  throw RecoveryError(kRecoverEndOfFile);
}

void ReadLine(InputStream& s, const PreferenceLine& line) {
  std::visit(Overloaded{[&](int* v) {
                          int i = 0;
                          freadck(s, "%d", &i, VELDRAPrefsName);
                          // sDigits never takes a refused value.
                          if (v == &sDigits && (i < 0 || i > kMaxSignificantDigits)) FailedPreference();
                          *v = i;
                        },
                        [&](float* v) { freadck(s, "%f", v, VELDRAPrefsName); },
                        [&](Letter l) { *l.value = ScanChar(s, "y n", VELDRAPrefsName); },
                        [&](bool* v) {
                          int i = 0;
                          freadck(s, "%d", &i, VELDRAPrefsName);
                          *v = i != 0;
                        },
                        [&](double* v) { freadck(s, "%lf", v, VELDRAPrefsName); }},
             line);
}

void WriteLine(SafeFileWriter& w, const PreferenceLine& line) {
  std::visit(Overloaded{[&](int* v) { w.Printf("%d\n", *v); },
                        [&](float* v) { w.Printf("%f\n", static_cast<double>(*v)); },
                        [&](Letter l) { w.Printf("%c\n", *l.value); },
                        [&](bool* v) { w.Printf("%d\n", *v ? 1 : 0); },
                        [&](double* v) { w.Printf("%g\n", *v); }},
             line);
}

}  // namespace

void ReadPreferences() {
  std::FILE* fp = std::fopen(VELDRAPrefsName, "r");
  if (!fp) return;
  InputStream s(fp, VELDRAPrefsName, InputStream::kOwnsFile);
  std::string stamp;
  freadck(s, "%63s", &stamp, VELDRAPrefsName);
  if (stamp != versionPref) return;
  for (const PreferenceLine& line : kLines) ReadLine(s, line);
}

void WritePreferences() {
  SafeFileWriter w(VELDRAPrefsName);
  w.Printf("%s\n", versionPref);
  for (const PreferenceLine& line : kLines) WriteLine(w, line);
  TimeStamp(w.fp());
  w.Check();
  w.Commit();
}
