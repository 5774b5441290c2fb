/*
 * Draws one series saved by the complexity, velocity or velocity-correlation analyses against a
 * horizontal scale. ProfileSeriesAvailable uses the session flags to decide which of options 9 ..
 * 18 can be offered. IFProfileDynamics then asks for a transformation and both scales and reads
 * the series from its side file. It builds a title from '\r'-separated lines and passes everything
 * to DrawProfileHScale.
 */
#include "dynamics/profile_dynamics.hpp"

#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/recovery.hpp"
#include "dynamics/chart_files.hpp"
#include "dynamics/velocity.hpp"

namespace {

// Indexed by option - 9; only the lines whose series is available are shown.
const char* const kSeriesLines[] = {
    "   9  diversity\n",
    "   10  total complexity\n",
    "   11  structural complexity\n",
    "   12  velocity of community change\n",
    "   13  correlation between velocity (of community change) and diversity\n",
    "   14  correlation between velocity and total complexity\n",
    "   15  correlation between velocity and structural complexity\n",
    "   16  probability of correlation between velocity and diversity\n",
    "   17  probability of correlation between velocity and total complexity\n",
    "   18  probability of correlation between velocity and structural complexity\n",
};

// Also indexed by option - 9; entries 13 .. 18 take the window size for %d and then get an
// alignment ending.
const char* const kSubjects[] = {
    "diversity",
    "total complexity",
    "structural complexity",
    "velocity of community change",
    "correlation of velocity and diversity (sliding window size = %d, ",
    "correlation of velocity and total complexity (sliding window size = %d, ",
    "correlation of velocity and structural complexity (sliding window size = %d, ",
    "probability P(roRND>=ro) of correlation velocity vs. diversity (sliding window size = %d, ",
    "probability P(roRND>=ro) of correlation velocity vs. total complexity (sliding window size = %d, ",
    "probability P(roRND>=ro) of correlation velocity vs. structural complexity (sliding window size = %d, ",
};

// Never returns: it names the file on stderr and raises the end-of-file recovery.
[[noreturn]] void BadSideFile(const InputStream& s) {
  std::fprintf(stderr, "\nfile %s ", s.Name().c_str());
  Bell();
  RaiseRecovery(kRecoverEndOfFile);
}

void AskRange(double& minimum, double& maximum) {
  std::fputs("Specify minimum value: ", out);
  minimum = ReadNumberIn("%g\n");
  std::fputs("Specify maximum value: ", out);
  maximum = ReadNumberIn("%g\n");
}

// Output longer than 127 characters is cut by snprintf.
std::string Format(const char* format, double a, double b) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

// Options 9 .. 11 also need an environmental variable, because their horizontal scale comes from
// one. Velocity needs two units, and options outside 9 .. 18 are never available.
bool ProfileSeriesAvailable(const DynamicsSession& session, int option) {
  if (option >= 9 && option <= 11) return session.hasComplexity == 1 && session.nenv > 0;
  if (option == 12) return session.hasVelocity == 1 && session.ncsm >= 2;
  if (option >= 13 && option <= 15) return session.hasRoVelComplex == 1;
  if (option >= 16 && option <= 18) return session.hasRoVelComplexPROB == 1;
  return false;
}

void IFProfileDynamics(const DynamicsSession& session) {
  bool any = false;
  for (int o = 9; o <= 18; ++o) any = any || ProfileSeriesAvailable(session, o);
  if (session.menu) session.menu("PROFILE SETTINGS");
  if (!any) {
    std::fputs("\nNo series to draw: the complexity or velocity analyses have not been run.\n", out);
    return;
  }
  DynamicsOutcome outcome;
  int option;
  for (;;) {
    std::fputs("Draw profile over time steps using \n", out);
    for (int o = 9; o <= 18; ++o)
      if (ProfileSeriesAvailable(session, o)) std::fputs(kSeriesLines[o - 9], out);
    option = AskOptionNumber("9 10 11 12 13 14 15 16 17 18");
    if (ProfileSeriesAvailable(session, option)) break;
  }
  outcome.roFrom = option;
  std::fputs("\nScalar transformation: \n", out);
  std::fputs("   0  no transformation \n", out);
  if (option >= 13 && option <= 15) {
    std::fputs("   1  plot squared correlation\n", out);
    std::fputs("   2  plot stress function (1 - squared correlation)\n", out);
  }
  if (option <= 12) std::fputs("   3  plot log(x+1)\n", out);
  // Choices 1 and 2 are shown only for correlations and 3 only up to option 12, but any of 0 .. 3
  // is accepted and indexes kTransforms.
  const int transform = AskOptionNumber("0 1 2 3");
  std::fputs("\nProfile's vertical scale: \n", out);
  std::fputs("   1  based on actual data\n", out);
  std::fputs("   2  user specified\n", out);
  outcome.whichScale = AskOptionNumber("1 2");
  if (outcome.whichScale == 2) {
    AskRange(outcome.minRoFix, outcome.maxRoFix);
  } else {
    // Without user bounds, ±DBL_MAX goes to the drawing as the vertical range; the horizontal
    // range below has the same default.
    outcome.maxRoFix = DBL_MAX;
    outcome.minRoFix = -DBL_MAX;
  }
  std::fputs("\nProfile's horizontal scale: \n", out);
  std::fputs("   1  based on actual data (time or spatial scale)\n", out);
  std::fputs("   2  user specified\n", out);
  double hMin = -DBL_MAX, hMax = DBL_MAX;
  if (AskOptionNumber("1 2") == 2) AskRange(hMin, hMax);

  const int ncsm = session.ncsm;
  int n = 0, window = 0, alignment = 0;
  std::vector<double> values, hValues;
  if (option <= 11) {
    n = ncsm;
    values.resize(n);
    hValues.resize(n);
    InputStream s = OpenSideFile(session, session.File(kComplexitySuffix));
    // Series 9, 10 and 11 follow in turn, so reading rows 9 through option leaves the wanted one
    // in values.
    for (int row = 9; row <= option; ++row) ReadSideValues(s, n, values.data());
    outcome.whichEnv = AskTimeVariable(session, "\nThe following environmental variables are available for time scale: ",
                                       "\nEnter variable (label) to be taken as horizontal scale (time  or space): ");
    for (int i = 0; i < n; ++i) hValues[i] = session.env[i][outcome.whichEnv];
  } else if (option == 12) {
    // One velocity per consecutive pair gives n = ncsm - 1. Missing values become DBL_MAX, and the
    // ncsm times that follow are cut to n.
    n = ncsm - 1;
    values.resize(n);
    hValues.resize(ncsm);
    InputStream s = OpenSideFile(session, session.File(kVelocitySuffix));
    ReadSideValues(s, n, values.data());
    for (double& v : values)
      if (VelocityMissing(v)) v = DBL_MAX;
    ReadSideValues(s, ncsm, hValues.data());
    hValues.resize(n);
  } else {
    InputStream s = OpenSideFile(session, session.File(kRoVelComplexSuffix));
    freadck(s, "%d", &window);
    freadck(s, "%d", &alignment);
    // Each window start gives one value, so n = ncsm - window; a header out of range raises
    // recovery.
    if (window < 3 || window > ncsm - 1 || alignment < 1 || alignment > 3) BadSideFile(s);
    n = ncsm - window;
    values.resize(n);
    hValues.resize(n);
    ReadSideValues(s, n, hValues.data());
    // The times come first, then correlations 13 .. 15 and probabilities 16 .. 18, so reading rows
    // 13 through option leaves the wanted row.
    for (int row = 13; row <= option; ++row) ReadSideValues(s, n, values.data());
  }

  std::string subject = kSubjects[option - 9];
  if (option >= 13) {
    char text[160];
    std::snprintf(text, sizeof text, subject.c_str(), window);
    subject = text;
    if (alignment == 1)
      subject += " velocity ahead).";
    else if (alignment == 2)
      subject += " velocity behind).";
    else
      subject += option == 13 || option == 16 ? " with average diversity between time i and i+1)."
                                              : " with average complexity between time i and i+1).";
  }
  // The first title line shows the first and last horizontal values, or 0 when there are none.
  std::string title = Format("Time points %g to %g vs. \r", n > 0 ? hValues[0] : 0.0, n > 0 ? hValues[n - 1] : 0.0);
  static const char* const kTransforms[] = {"%s\r", "sq. %s\r", "stress function based on %s\r",
                                            "log transformed %s\r"};
  {
    std::vector<char> text(subject.size() + 64);
    std::snprintf(text.data(), text.size(), kTransforms[transform], subject.c_str());
    title += text.data();
  }
  if (option >= 12) title += "Resemblance option: " + session.resemblanceText + "\r";
  title += "Formatted data (";
  title += session.optmain1;
  title += "): ";
  title += session.formattedDataFile;
  title += '\r';
  // The maxima come before the minima in this call.
  DrawProfileHScale(n, values.data(), hValues.data(), transform, session.profilePointSize, session.profileHSize,
                    session.profileVSize,
                    outcome.maxRoFix, outcome.minRoFix, hMax, hMin, session.profileType,
                    static_cast<char>(session.drawProfPtsOpt), title);
  std::fputs("\n\nProfile data saved on file ProfileData.txt\n", out);
  if (session.commit) session.commit(outcome);
}
