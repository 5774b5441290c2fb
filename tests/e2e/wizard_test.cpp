// The raw-data wizard through the real binary: every import is reopened with
// O, its formatted data compared with a file written by hand (time masked),
// and every bad raw file stops the import with code 2 before anything is
// written.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/run_binary.hpp"

namespace e2e_wizard_test {

namespace {

// ---- the data set and its formatted data, written by hand --------------------
// Three OTUs (Carex nigra, Carex nitida, Poa annua), traits t1 (type 3) and t2
// (type 2), communities c1 and c2, variables e1 and e2.
const std::string kB = "1.5 2\n-999 1\n3 2\nt1 t2\n";            // OTUs as rows
const std::string kBByTraits = "1.5 -999 3\n2 1 2\nt1 t2\n";      // OTUs as columns
const std::string kW = "1 0\n0 2.5\n3 1\nc1 c2\n";                // communities as columns
const std::string kWByCommunities = "1 0 3\n0 2.5 1\nc1 c2\n";    // communities as rows
const std::string kSpecies = "Carex nigra\nCarex nitida\nPoa annua\n";
const std::string kEByCommunities = "5 1\n7 0\ne1 e2\n";
const std::string kEByVariables = "5 7\n1 0\ne1 e2\n";

const std::string kHeadAndMatrices =
    "B.txt \n2 \nt1\tt2\t\n 3\t 2\t\n0\t0\t\n 3\t 2\t\n2 \nc1\tc2\t\n3 \n0\t0\t\n0\t0\t0\t0\t0\t0\t0\t\n\n"
    "25Jun2016 \n1.5\t2\t\n-999\t1\t\n3\t2\t\n\n1\t0\t\n0\t2.5\t\n3\t1\t\n\n";
const std::string kNone = "0 \n";
const std::string kEnvKind2 = "2 \n97Sep08 \n2 \n3\t3\t\ne1\te2\t\nE.txt \n     5\t     7\t\n     1\t     0\t\n";
const std::string kSpeciesCreated =
    "3 \nS.txt \nCani Carex nigra\nCAni Carex nitida\nPoan Poa annua\n10\n01\n11\n100\n010\n001\n";
const std::string kTail = "SMW 1\n0\n0\n<time>\n";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The answers of one import, from the file names to the last question.
struct Answers {
  bool f = false, species = false, e = false;
  int otus = 3;
  int bLabels = 2, bLayout = 2;
  std::string types = "3 2";
  std::string groups;  // empty: no groups
  int fForm = 1;
  int communities = 2, wLabels = 2, wLayout = 2;
  std::string counts;  // the vector layout's whole entry dialogue
  int speciesLabels = 2;
  int nenv = 2, eLabels = 2, kind = 2;
  std::string kind5;   // the variable-type dialogue of kind 5
  std::string byWhat = "N";
  // The file names typed first, and what is typed when a file is refused:
  // after the answers that its read follows (the trait types for `typesAgain`).
  std::string bName = "B.txt", fName = "F.txt", wName = "W.txt", sName = "S.txt", eName = "E.txt";
  std::string bAgain, typesAgain, fAgain, wAgain, sAgain, eAgain;

  std::string Script() const {
    const auto n = [](int v) { return std::to_string(v) + "\n"; };
    std::string s = bName + "\n" + (f ? "1\n" + fName + "\n" : "0\n") + wName + "\n" +
                    (species ? "1\n" + sName + "\n" : "0\n") + (e ? "1\n" + eName + "\n" : "0\n");
    s += n(otus) + "2\n" + n(bLabels) + n(bLayout) + bAgain + "k\n" + types + "\ny\n" + typesAgain;
    s += groups.empty() ? "0\n" : "1\nk\n" + groups + "\ny\n";
    if (f) s += n(fForm) + fAgain;
    s += n(communities) + n(wLabels) + n(wLayout) + counts + wAgain;
    if (species) s += n(speciesLabels) + sAgain;
    if (e) {
      s += n(nenv) + n(eLabels) + n(kind) + kind5;
      if (nenv >= 2) s += byWhat + "\n";
      s += eAgain;
    }
    return s;
  }
};

struct Import {
  const char* name;
  std::map<std::string, std::string> files;
  Answers answers;
  std::string expected;  // the formatted data, time masked
};

std::map<std::string, std::string> BaseFiles() { return {{"B.txt", kB}, {"W.txt", kW}}; }

std::map<std::string, std::string> With(std::map<std::string, std::string> files, const std::string& name,
                                        const std::string& text) {
  files[name] = text;
  return files;
}

const std::string kBase = kHeadAndMatrices + kNone + kNone + kTail;

std::vector<Import> Imports() {
  std::vector<Import> v;
  const auto add = [&](const char* name, std::map<std::string, std::string> files, Answers a, std::string expected) {
    v.push_back({name, std::move(files), std::move(a), std::move(expected)});
  };
  Answers a;
  add("B2 W2", BaseFiles(), a, kBase);
  a.bLayout = 1;
  add("B1", With(BaseFiles(), "B.txt", kBByTraits), a, kBase);
  a = Answers();
  a.wLayout = 1;
  add("W1", With(BaseFiles(), "W.txt", kWByCommunities), a, kBase);
  a = Answers();
  a.bLabels = a.wLabels = 1;
  add("default labels", {{"B.txt", "1.5 2\n-999 1\n3 2\n"}, {"W.txt", "1 0\n0 2.5\n3 1\n"}}, a,
      Replace(Replace(kBase, "t1\tt2\t", "1\t2\t"), "c1\tc2\t", "1\t2\t"));
  // The wizard runs no data check: an OTU absent from every community stays.
  a = Answers();
  add("absent OTU", With(BaseFiles(), "W.txt", "1 0\n0 0\n3 1\nc1 c2\n"), a,
      Replace(kBase, "1\t0\t\n0\t2.5\t\n3\t1\t\n", "1\t0\t\n0\t0\t\n3\t1\t\n"));
  a.groups = "1 2";
  add("trait groups", BaseFiles(), a, kHeadAndMatrices + kNone + kNone + "SMW 1\n0\n1\n1\t2\t\n<time>\n");

  // F: forms 1 (unscaled, scaled), 2 and 3 (tests/reference/wizard_phylogeny.py).
  a = Answers();
  a.f = true;
  a.fForm = 1;
  add("F1 unscaled", With(BaseFiles(), "F.txt", "0 .2 .4\n.2 0 .3\n.4 .3 0\n"), a,
      kHeadAndMatrices + kNone + kNone + "SMW 1\n1\n3\n0\t0.2\t0.4\t\n0.2\t0\t0.3\t\n0.4\t0.3\t0\t\n0\n<time>\n");
  add("F1 scaled", With(BaseFiles(), "F.txt", "0 2 4\n2 0 3\n4 3 0\n"), a,
      kHeadAndMatrices + kNone + kNone + "SMW 1\n1\n3\n0\t0.5\t1\t\n0.5\t0\t0.75\t\n1\t0.75\t0\t\n0\n<time>\n");
  const std::string similarities =
      kHeadAndMatrices + kNone + kNone + "SMW 1\n1\n1\n1\t0.5\t0.2\t\n0.5\t1\t0.4\t\n0.2\t0.4\t1\t\n0\n<time>\n";
  a.fForm = 2;
  add("F2", With(BaseFiles(), "F.txt", "1 .5 .2\n.5 1 .4\n.2 .4 1\n"), a, similarities);
  a.fForm = 3;
  add("F3", With(BaseFiles(), "F.txt", "1\n.5 1\n.2 .4 1\n"), a, similarities);

  // W in the vector layout: OTUs 1 and 2 in c1, OTU 3 in c2.
  a = Answers();
  a.wLayout = 3;
  a.counts = "k\n2 1\ny\n";
  const std::string vectorData = Replace(kBase, "1\t0\t\n0\t2.5\t\n3\t1\t\n", "1\t0\t\n2.5\t0\t\n0\t3\t\n");
  add("W3", With(BaseFiles(), "W.txt", "1 2.5\n3\nc1 c2\n"), a, vectorData);
  a = Answers();
  add("W2 of the vector data", With(BaseFiles(), "W.txt", "1 0\n2.5 0\n0 3\nc1 c2\n"), a, vectorData);

  // Species: labels in the file, or created.
  a = Answers();
  a.species = true;
  a.speciesLabels = 1;
  add("species 1", With(BaseFiles(), "S.txt", "Cnig Carex nigra\nCnit Carex nitida\nPann Poa annua\n"), a,
      kHeadAndMatrices + kNone +
          "3 \nS.txt \nCnig Carex nigra\nCnit Carex nitida\nPann Poa annua\n10\n01\n11\n100\n010\n001\n" + kTail);
  a.speciesLabels = 2;
  add("species 2", With(BaseFiles(), "S.txt", kSpecies), a, kHeadAndMatrices + kNone + kSpeciesCreated + kTail);
  add("species line of 90 characters",
      With(BaseFiles(), "S.txt", "Carex nigra " + std::string(78, 'x') + "\nCarex nitida\nPoa annua\n"), a,
      kHeadAndMatrices + kNone +
          Replace(kSpeciesCreated, "Cani Carex nigra\n", "Cani Carex nigra " + std::string(53, 'x') + "\n") + kTail);

  // E: kinds 1 to 5, by communities or by variables, one variable.
  a = Answers();
  a.e = true;
  const auto envFiles = With(BaseFiles(), "E.txt", kEByCommunities);
  add("E kind 2 by N", envFiles, a, kHeadAndMatrices + kEnvKind2 + kNone + kTail);
  a.byWhat = "t";
  add("E kind 2 by T", With(BaseFiles(), "E.txt", kEByVariables), a, kHeadAndMatrices + kEnvKind2 + kNone + kTail);
  a.byWhat = "n";
  a.kind = 1;
  add("E kind 1", envFiles, a, kHeadAndMatrices + Replace(kEnvKind2, "97Sep08 \n2 \n", "97Sep08 \n1 \n") + kNone + kTail);
  a.kind = 3;
  add("E kind 3", envFiles, a,
      kHeadAndMatrices + Replace(kEnvKind2, "97Sep08 \n2 \n3\t3\t", "97Sep08 \n3 \n2\t2\t") + kNone + kTail);
  a.kind = 4;
  add("E kind 4", envFiles, a,
      kHeadAndMatrices + Replace(kEnvKind2, "97Sep08 \n2 \n3\t3\t", "97Sep08 \n4 \n1\t1\t") + kNone + kTail);
  a.kind = 5;
  a.kind5 = "k\n1 3\ny\n";
  add("E kind 5 mixed", envFiles, a,
      kHeadAndMatrices + Replace(kEnvKind2, "97Sep08 \n2 \n3\t3\t", "97Sep08 \n5 \n1\t3\t") + kNone + kTail);
  a.kind5 = "k\n3 3\ny\nn\n";  // not mixed, not corrected: kind 2, types stay
  add("E kind 5 not mixed", envFiles, a, kHeadAndMatrices + kEnvKind2 + kNone + kTail);
  a.kind5 = "k\n1 1\ny\ny\nk\n3 3\ny\n";  // the flags gather over the entries
  add("E kind 5 corrected", envFiles, a,
      kHeadAndMatrices + Replace(kEnvKind2, "97Sep08 \n2 \n", "97Sep08 \n5 \n") + kNone + kTail);
  a = Answers();
  a.e = true;
  a.nenv = 1;
  a.eLabels = 1;
  add("E one variable", With(BaseFiles(), "E.txt", "5\n7\n"), a,
      kHeadAndMatrices + "1 \n97Sep08 \n2 \n3\t\n1\t\nE.txt \n     5\t     7\t\n" + kNone + kTail);

  // Everything at once.
  a = Answers();
  a.f = a.species = a.e = true;
  a.fForm = 3;
  a.groups = "2 1";
  add("all files", With(With(With(BaseFiles(), "F.txt", "1\n.5 1\n.2 .4 1\n"), "S.txt", kSpecies), "E.txt",
                        kEByCommunities),
      a,
      kHeadAndMatrices + kEnvKind2 + kSpeciesCreated +
          "SMW 1\n1\n1\n1\t0.5\t0.2\t\n0.5\t1\t0.4\t\n0.2\t0.4\t1\t\n1\n2\t1\t\n<time>\n");
  return v;
}

e2e::RunResult NewSession(const e2e::Session& s, const std::string& answers, const std::string& after = "C\nX\n") {
  return s.Run("N\nw\n1\n" + answers + after);
}

TEST(Wizard, EachImportWritesTheFormattedDataAndReopens) {
  for (const Import& c : Imports()) {
    e2e::Session s;
    for (const auto& [name, text] : c.files) s.Write(name, text);
    const e2e::RunResult r = NewSession(s, c.answers.Script());
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_NE(r.out.find("SESSION MENU"), std::string::npos) << c.name;
    EXPECT_EQ(e2e::MaskTimes(s.Read("wFormda.txt")), c.expected) << c.name;
    EXPECT_EQ(s.Read("wTrk.txt"), "wFormda.txt\n07Jul17\n") << c.name;

    const e2e::RunResult again = s.Run("O\nw\nC\nX\n");
    EXPECT_EQ(again.status, 0) << c.name << "\n" << again.err;
    EXPECT_EQ(again.out.find("DATA FOR SESSION"), std::string::npos) << c.name;
    EXPECT_NE(again.out.find("SESSION MENU"), std::string::npos) << c.name;
  }
}

// An import of B, W and E (by communities) with answers `a` (E given).
e2e::RunResult ImportWithE(const e2e::Session& s, Answers a) {
  s.Write("B.txt", kB);
  s.Write("W.txt", kW);
  s.Write("E.txt", kEByCommunities);
  a.e = true;
  return NewSession(s, a.Script());
}

TEST(Wizard, PromptsInTheirOrder) {
  e2e::Session s;
  const e2e::RunResult r = ImportWithE(s, Answers());
  ASSERT_EQ(r.status, 0);
  const std::string rule(70, '-');
  const std::string expected =
      "\n\nDATA FOR SESSION" + std::string(47 - 16 + 22, ' ') + "w\n" + rule +
      "\nOptions:\n   1  format raw data \n   2  use formatted data from another session\n"
      "   3  merge formatted data from two sessions\n   4  return to main menu \nType option no.: " +
      "\n\nSPECIFYING THE AVAILABLE INPUT DATA:\n" + std::string(47 - 37 + 22, ' ') + "w\n" + rule +
      "\nFor each data specified below indicate by 0/1 which are available\n\n"
      "OTUs = Operational Taxonomic Units, refer to species, populations, individuals or other taxonomic rank\n"
      "A matrix (B) with trait description of OTUs should be always specified.\n"
      "Enter data file name: "
      "A matrix (F) with phylogenetic resemblances of the OTUs 0/1\t"
      "A matrix (W) with records of OTUS in commmunities should be always specified.\n"
      "Enter data file name: "
      "Species names of OTUs 0/1\t"
      "A matrix (E) with ecosystem variables of the community sites 0/1\t"
      "Enter data file name: " +
      rule +
      "\nNumber of OTUs: Enter number of traits (characters): Labels for traits: \n"
      "   1  given by default \n   2  read labels at the end of file B.txt\nType option no.: "
      "Trait matrix (B) format (OTUs = Operational Taxonomic Units): \n"
      "   1  OTUs as columns / traits as rows \n   2  OTUs as rows / traits as columns \nType option no.: "
      "Trait type (1 for dichotomous, 2 for nominal, 3 for interval or ratio scale, 4 for ordinal): \n"
      "Traits:     \t        t1\t        t2\t\n"
      "Read input from file (f) or from the keyboard (k)? f/k " +
      std::string(57, '\b') +
      "Enter trait types: \tAre these correct? y/n "
      "Wish to specify groups of traits? 0/1 " +
      rule + "\nEnter number of communities:    Labels for communities: \n"
             "   1  given by default \n   2  read labels at the end of file W.txt\nType option no.: "
             "Format of matrix (W) with OTUs performances: \n   1  Communities as rows \n   2  Communities as columns\n"
             "   3  Community data is a vector of OTUs performances in each community\nType option no.: " +
      rule +
      "\nNumber of environmental variables: Labels for environmental variables: \n"
      "   1  given by default\n   2  read labels at the end of file E.txt\nType option no.: "
      "Types of variables: \n   1 only quantitative variables, same units \n   2 only quantitative variables, "
      "different units \n   3 only qualitative, non binary variables\n   4 only binary variables\n   5 several types \n"
      "Type option no.: Data entered by communities(N) or by variables(T)?: ";
  const std::size_t from = r.out.find("\n\nDATA FOR SESSION");
  const std::size_t to = r.out.find("\n\nSESSION MENU");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(r.out.substr(from, to - from), expected);
}

TEST(Wizard, KindFivePromptShowsBlankLabelsAndAsksAgain) {
  e2e::Session s;
  Answers a;
  a.kind = 5;
  a.kind5 = "k\n3 4\ny\ny\nk\n2 3\ny\n";
  const e2e::RunResult r = ImportWithE(s, a);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string prompt =
      "Enter variable type (1:binary, 2:nominal, 3:quantitative interval or ratio scale, 4:ordinal): \n"
      "Variable:    \t" + std::string(11, ' ') + std::string(11, ' ') + "Read input from file";
  const std::size_t first = r.out.find(prompt);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Data not mixed as indicated!!!\nWish to correct manually? y/n ", first), std::string::npos);
  EXPECT_NE(r.out.find(prompt, first + 1), std::string::npos);
  EXPECT_NE(e2e::MaskTimes(s.Read("wFormda.txt")).find("97Sep08 \n5 \n2\t3\t\n"), std::string::npos);
}

TEST(Wizard, MessagesOfScaledDistancesAndEmptyCommunities) {
  e2e::Session s;
  s.Write("B.txt", kB);
  s.Write("W.txt", "1 0\n0 -999\n3 0\nc1 c2\n");
  s.Write("F.txt", "0 2 4\n2 0 3\n4 3 0\n");
  s.Write("E.txt", "-999 -999\n-999 4\ne1 e2\n");
  Answers a;
  a.f = a.e = true;
  const e2e::RunResult r = NewSession(s, a.Script());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nPhylogenetic distances were normalized to values in the range [0,1] by Dnorm = D/Dmax\n"),
            std::string::npos);
  const std::string wWarning =
      "\nPlease check matrix W. Sampling unit %s has all values zero or missing (-999), which will generate "
      "unreliable results.";
  EXPECT_NE(r.out.find(Replace(wWarning, "%s", "c2")), std::string::npos);
  EXPECT_EQ(r.out.find(Replace(wWarning, "%s", "c1")), std::string::npos);
  const std::string eWarning =
      "\nPlease check matrix E. Sampling unit %s has all values missing (-999), which will generate unreliable "
      "results.";
  EXPECT_NE(r.out.find(Replace(eWarning, "%s", "c1")), std::string::npos);
  EXPECT_EQ(r.out.find(Replace(eWarning, "%s", "c2")), std::string::npos);
}

TEST(Wizard, VectorCountsAboveTheOTUsAreAskedAgain) {
  e2e::Session s;
  s.Write("B.txt", "1\n2\n3\n4\n5\n");
  s.Write("W.txt", "1 2 3 4 5\n");
  const std::string answers = "B.txt\n0\nW.txt\n0\n0\n5\n1\n1\n2\nk\n3\ny\n0\n3\n1\n3\nk\n2 2 2\ny\nk\n2 2 1\ny\n";
  const e2e::RunResult r = s.Run("N\nw\n1\n" + answers + "C\nX\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nThe numbers of OTUs add up to 6, more than the 5 OTUs. Enter them again.\n"
                       "Number of OTUs in each community:\nCommunities:       \t1\t2\t3\t\n"),
            std::string::npos);
  EXPECT_EQ(e2e::MaskTimes(s.Read("wFormda.txt")),
            "B.txt \n1 \n1\t\n 3\t\n0\t\n 5\t\n3 \n1\t2\t3\t\n5 \n0\t0\t0\t\n0\t0\t0\t0\t0\t0\t0\t\n\n"
            "25Jun2016 \n1\t\n2\t\n3\t\n4\t\n5\t\n\n1\t0\t0\t\n2\t0\t0\t\n0\t3\t0\t\n0\t4\t0\t\n0\t0\t5\t\n\n"
            "0 \n0 \nSMW 1\n0\n0\n<time>\n");
}

// ---- bad raw files ------------------------------------------------------------

struct BadImport {
  const char* name;
  std::map<std::string, std::string> files;
  std::string answers;
  std::string named;    // the file (or "input") that stderr names
  std::string message;  // what stderr says first (empty: not checked)
};

std::vector<BadImport> BadImports() {
  std::vector<BadImport> v;
  Answers a;
  a.bLabels = 1;
  v.push_back({"B short", With(BaseFiles(), "B.txt", "1.5 2\n-999 1\n3\n"), a.Script(), "B.txt", ""});
  a = Answers();
  v.push_back({"NA in B", With(BaseFiles(), "B.txt", "1.5 2\nNA 1\n3 2\nt1 t2\n"), a.Script(), "B.txt", ""});
  v.push_back({"decimal comma", With(BaseFiles(), "B.txt", "1,5 2\n-999 1\n3 2\nt1 t2\n"), a.Script(), "B.txt", ""});
  v.push_back({"16-character label", With(BaseFiles(), "B.txt", "1.5 2\n-999 1\n3 2\nt1 sixteencharacter\n"),
               a.Script(), "B.txt", ""});
  a.otus = 4;
  v.push_back({"4 OTUs typed for 3", BaseFiles(), a.Script(), "B.txt", ""});
  a = Answers();
  a.communities = 1;
  v.push_back({"W with too few communities typed", BaseFiles(), a.Script(), "W.txt", ""});
  a = Answers();
  a.f = true;
  a.fForm = 3;
  v.push_back(
      {"F form 3 given full", With(BaseFiles(), "F.txt", "1 .5 .2\n.5 1 .4\n.2 .4 1\n"), a.Script(), "F.txt", ""});
  a.fForm = 2;
  v.push_back({"F short", With(BaseFiles(), "F.txt", "1 .5 .2\n.5 1 .4\n.2 .4\n"), a.Script(), "F.txt", ""});
  a = Answers();
  a.species = true;
  v.push_back(
      {"species too few", With(BaseFiles(), "S.txt", "Carex nigra\n\nCarex nitida\n"), a.Script(), "S.txt", ""});
  v.push_back({"species too many", With(BaseFiles(), "S.txt", kSpecies + "Poa alpina\n"), a.Script(), "S.txt", ""});
  a = Answers();
  a.e = true;
  v.push_back({"nan in E", With(BaseFiles(), "E.txt", "5 1\nnan 0\ne1 e2\n"), a.Script(), "E.txt", ""});
  const std::string full = a.Script();
  v.push_back({"end of input mid-wizard", With(BaseFiles(), "E.txt", kEByCommunities),
               full.substr(0, full.find("3\n2\n") + 4), "input", ""});

  // A file laid out in lines whose lines are not the rows the answers make.
  a = Answers();
  a.wLayout = 1;
  v.push_back({"W by columns read as rows", BaseFiles(), a.Script(), "W.txt",
               "\nFile W.txt, line 1 holds 2 values; the answers need 3 on each line (communities as rows: one value "
               "per OTU).\n"});
  a = Answers();
  a.bLayout = 1;
  v.push_back({"B by rows read as columns", BaseFiles(), a.Script(), "B.txt",
               "\nFile B.txt, line 1 holds 2 values; the answers need 3 on each line (traits as rows: one value per "
               "OTU).\n"});
  a = Answers();
  a.e = true;
  a.nenv = 3;
  a.byWhat = "T";
  v.push_back({"E by communities read by variables", With(BaseFiles(), "E.txt", "5 1 2\n7 0 3\ne1 e2 e3\n"),
               a.Script(), "E.txt",
               "\nFile E.txt, line 1 holds 3 values; the answers need 2 on each line (by variables: one value per "
               "community).\n"});
  // Negative quantities and distances, asymmetric distances.
  a = Answers();
  v.push_back({"negative W", With(BaseFiles(), "W.txt", "1 0\n0 -2.5\n3 1\nc1 c2\n"), a.Script(), "W.txt",
               "\nFile W.txt, line 2: -2.5 is negative; W holds quantities or presences (-999 for a missing "
               "value).\n"});
  a.f = true;
  v.push_back({"negative distance", With(BaseFiles(), "F.txt", "0 .2 .4\n.2 0 -.3\n.4 -.3 0\n"), a.Script(), "F.txt",
               "\nFile F.txt, line 2: -0.3 is a negative distance (row 2, column 3).\n"});
  v.push_back({"asymmetric distances", With(BaseFiles(), "F.txt", "0 2 4\n2 0 3\n4.00001 3 0\n"), a.Script(),
               "F.txt",
               "\nFile F.txt, line 3: 4.00001 (row 3, column 1) differs from 4 (row 1, column 3): distances are "
               "symmetric.\n"});
  // A community count typed far too large for the vector layout's file.
  a = Answers();
  a.communities = 2147483647;
  a.wLayout = 3;
  v.push_back({"2147483647 communities in the vector layout", BaseFiles(), a.Script(), "W.txt",
               "\nFile W.txt is too short for the 2147483647 communities expected.\n"});
  return v;
}

// A refused raw file asks its name again; here every later answer is taken
// for a file name that does not open, and the input ends at that prompt.
TEST(Wizard, BadRawFilesStopTheImportBeforeAnythingIsWritten) {
  for (const BadImport& c : BadImports()) {
    e2e::Session s;
    for (const auto& [name, text] : c.files) s.Write(name, text);
    const e2e::RunResult r = s.Run("N\nw\n1\n" + c.answers + "C\nX\n");
    EXPECT_EQ(r.status, 1) << c.name;
    const std::string named = c.named == "input" ? "\nEnd of file input\n" : "\nfile " + c.named + " ";
    EXPECT_NE(r.err.find(named), std::string::npos) << c.name << "\n" << r.err;
    const std::string end = c.named == "input" ? named : "\nfile input ";
    EXPECT_NE(r.err.find(end + "\nEND OF FILE !!!\n\nQuit and restart VELDRA.\n"), std::string::npos)
        << c.name << "\n" << r.err;
    if (c.named != "input") {
      EXPECT_NE(r.out.find("\nFile " + c.named + " refused. Correct it, or name another file.\nEnter data file name: "),
                std::string::npos)
          << c.name;
    }
    if (!c.message.empty()) {
      EXPECT_EQ(r.err.rfind(c.message + named, 0), 0u) << c.name << "\n" << r.err;
    }
    for (const auto& [name, text] : c.files) EXPECT_EQ(s.Read(name), text) << c.name << ": " << name;
    EXPECT_FALSE(s.Exists("wFormda.txt")) << c.name;
    EXPECT_EQ(s.Read("wTrk.txt"), "") << c.name;
    // The session shows the session-data menu again.
    const e2e::RunResult again = s.Run("O\nw\n4\nX\n");
    EXPECT_EQ(again.status, 0) << c.name;
    EXPECT_NE(again.out.find("DATA FOR SESSION"), std::string::npos) << c.name;
  }
}

TEST(Wizard, BadFileMessagesNameLineAndToken) {
  struct Case {
    const char* file;
    std::string text;
    std::string message;
  };
  Answers a;
  const std::vector<Case> cases = {
      {"B.txt", "1.5 2\nNA 1\n3 2\nt1 t2\n",
       "\nFile B.txt, line 2: \"NA\" is not a number; a missing value is written -999.\n"},
      {"B.txt", "1,5 2\n-999 1\n3 2\nt1 t2\n",
       "\nFile B.txt, line 1 holds 3 values; the answers need 2 on each line (OTUs as rows: one value per trait).\n"
       "A decimal comma (1,5 for 1.5) also makes one value two.\n"},
      {"B.txt", "1.5 2\n-999 1\n3 2\nt1 t2 t3\n",
       "\nFile B.txt, line 4: \"t3\" comes after the 8 values and labels expected.\n"
       "Check the numbers typed; a decimal comma (1,5 for 1.5) also makes one value two.\n"},
      {"B.txt", "1.5 2\n-999 1\n3 2\nt1 sixteencharacter\n",
       "\nFile B.txt, line 4: the label \"sixteencharacter\" has more than 10 bytes.\n"},
  };
  // The answers up to the read of B: the input ends at the prompt for its name.
  const std::string upToB = a.Script().substr(0, a.Script().find("k\n3 2\n"));
  for (const Case& c : cases) {
    e2e::Session s;
    for (const auto& [name, text] : With(BaseFiles(), c.file, c.text)) s.Write(name, text);
    const e2e::RunResult r = s.Run("N\nw\n1\n" + upToB);
    EXPECT_EQ(r.err, c.message + "\nfile " + c.file +
                         " \nfile input \nEND OF FILE !!!\n\nQuit and restart VELDRA.\n\a")
        << c.text;
  }
}

// A one-variable E written as a column with a decimal comma on every line
// (as many lines as communities) is refused at its first line, not at the
// line where the values ran out.
TEST(Wizard, AColumnWithADecimalCommaOnEveryLineIsNamedAtItsFirstLine) {
  e2e::Session s;
  for (const auto& [name, text] : With(BaseFiles(), "E.txt", "5,5\n7,5\n")) s.Write(name, text);
  Answers a;
  a.e = true;
  a.nenv = 1;
  a.eLabels = 1;
  // The input ends where the name of E is asked again.
  const e2e::RunResult r = s.Run("N\nw\n1\n" + a.Script());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "\nFile E.txt, line 1 holds 2 values; the answers need 1 on each line (one value per community).\n"
            "A decimal comma (1,5 for 1.5) also makes one value two.\n"
            "\nfile E.txt \nfile input \nEND OF FILE !!!\n\nQuit and restart VELDRA.\n\a");
  EXPECT_FALSE(s.Exists("wFormda.txt"));
}

// Rows that shift between lines: when the values stand on as many lines as
// the matrix has rows, every line holds one row, so a value too few on one
// line and one too many on the next (the same total), or an empty cell, is
// refused at its own line. Values wrapped on another number of lines read as
// they come.
TEST(Wizard, ALineThatIsNotOneRowIsRefusedAtItsLine) {
  struct Case {
    const char* name;
    std::string w;        // W, communities as columns: 3 lines of 2 values
    std::string message;  // empty: imported as the good W
  };
  const std::string empty = "An empty cell is no value: write -999 for a missing value.\n";
  const std::vector<Case> cases = {
      {"one too few, then one too many", "1 0\n0\n2.5 3 1\nc1 c2\n",
       "\nFile W.txt, line 2 holds 1 values; the answers need 2 on each line (communities as columns: one value per "
       "community).\n" + empty},
      {"one too many, then one too few", "1 0 0\n2.5 3\n1\nc1 c2\n",
       "\nFile W.txt, line 1 holds 3 values; the answers need 2 on each line (communities as columns: one value per "
       "community).\nA decimal comma (1,5 for 1.5) also makes one value two.\n"},
      {"an empty cell, labels after", "1,0\n,2.5\n3,1\nc1,c2\n",
       "\nFile W.txt, line 2 holds 1 values; the answers need 2 on each line (communities as columns: one value per "
       "community).\n" + empty},
      {"an empty cell, no labels after", "1;0\n0;2.5\n3;\n",
       "\nFile W.txt, line 3 holds 1 values; the answers need 2 on each line (communities as columns: one value per "
       "community).\n" + empty},
      {"wrapped freely on 2 lines", "1 0 0 2.5\n3 1\nc1 c2\n", ""},
      {"wrapped freely on 4 lines", "1\n0 0 2.5\n3\n1\nc1 c2\n", ""},
  };
  for (const Case& c : cases) {
    e2e::Session s;
    for (const auto& [name, text] : With(BaseFiles(), "W.txt", c.w)) s.Write(name, text);
    Answers a;
    if (c.name == std::string("an empty cell, no labels after")) a.wLabels = 1;
    if (c.message.empty()) {
      const e2e::RunResult r = NewSession(s, a.Script());
      EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
      EXPECT_EQ(e2e::MaskTimes(s.Read("wFormda.txt")), kBase) << c.name;
      continue;
    }
    // The input ends where the name of W is asked again.
    const e2e::RunResult r = s.Run("N\nw\n1\n" + a.Script());
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, c.message + "\nfile W.txt \nfile input \nEND OF FILE !!!\n\nQuit and restart VELDRA.\n\a")
        << c.name;
    EXPECT_FALSE(s.Exists("wFormda.txt")) << c.name;
  }
}

// A refused B, F, W, species or E file asks its name again; the import goes
// on with every answer given before, and ends as the import of the good
// files does (the formatted data compared with that of a direct import).
TEST(Wizard, ARefusedRawFileIsAskedAgainKeepingTheAnswers) {
  struct Case {
    const char* name;
    std::string bad;                   // the text of the refused file, bad.txt
    std::string Answers::*first;       // the name typed first: bad.txt
    std::string Answers::*again;       // then the good file's name
    std::string good;                  // the good file's name
    std::string message;               // stderr, before "\nfile bad.txt "
  };
  const std::vector<Case> cases = {
      {"B one value short", "1.5 2\n-999 1\n3\nt1 t2\n", &Answers::bName, &Answers::bAgain, "B.txt",
       "\nFile bad.txt, line 3 holds 1 values; the answers need 2 on each line (OTUs as rows: one value per trait).\n"
       "An empty cell is no value: write -999 for a missing value.\n"},
      {"F asymmetric", "0 .2 .4\n.2 0 .3\n.5 .3 0\n", &Answers::fName, &Answers::fAgain, "F.txt",
       "\nFile bad.txt, line 3: 0.5 (row 3, column 1) differs from 0.4 (row 1, column 3): distances are symmetric.\n"},
      {"W negative", "1 0\n0 -2.5\n3 1\nc1 c2\n", &Answers::wName, &Answers::wAgain, "W.txt",
       "\nFile bad.txt, line 2: -2.5 is negative; W holds quantities or presences (-999 for a missing value).\n"},
      {"species one too many", kSpecies + "Poa alpina\n", &Answers::sName, &Answers::sAgain, "S.txt",
       "\nFile bad.txt, line 4: \"Poa alpina\" is one name more than the 3 expected.\n"},
      {"E with NA", "5 1\nNA 0\ne1 e2\n", &Answers::eName, &Answers::eAgain, "E.txt",
       "\nFile bad.txt, line 2: \"NA\" is not a number; a missing value is written -999.\n"},
  };
  const auto goodFiles = With(With(With(BaseFiles(), "F.txt", "0 .2 .4\n.2 0 .3\n.4 .3 0\n"), "S.txt", kSpecies),
                              "E.txt", kEByCommunities);
  Answers all;
  all.f = all.species = all.e = true;
  e2e::Session direct;
  for (const auto& [name, text] : goodFiles) direct.Write(name, text);
  ASSERT_EQ(NewSession(direct, all.Script()).status, 0);
  const std::string expected = e2e::MaskTimes(direct.Read("wFormda.txt"));
  for (const Case& c : cases) {
    e2e::Session s;
    for (const auto& [name, text] : With(goodFiles, "bad.txt", c.bad)) s.Write(name, text);
    Answers a = all;
    a.*c.first = "bad.txt";
    a.*c.again = c.good + "\n";
    const e2e::RunResult r = NewSession(s, a.Script());
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
    EXPECT_EQ(r.err, c.message + "\nfile bad.txt ") << c.name;
    EXPECT_NE(r.out.find("\nFile bad.txt refused. Correct it, or name another file.\nEnter data file name: "),
              std::string::npos)
        << c.name;
    EXPECT_EQ(e2e::MaskTimes(s.Read("wFormda.txt")), expected) << c.name;
    EXPECT_EQ(s.Read("bad.txt"), c.bad) << c.name;
  }
}

// Species labels made from names with letters of two bytes in UTF-8 are cut
// between letters: "Fétuque rouge" gives "Fro", not the first byte of "é"
// after F; "Épervière élégante" gives "Éé", two letters of two bytes.
TEST(Wizard, CreatedSpeciesLabelsAreCutBetweenLetters) {
  e2e::Session s;
  s.Write("B.txt", kB);
  s.Write("W.txt", kW);
  s.Write("S.txt", "F\xC3\xA9tuque rouge\n\xC3\x89pervi\xC3\xA8re \xC3\xA9l\xC3\xA9gante\nPoa annua\n");
  Answers a;
  a.species = true;
  const e2e::RunResult r = NewSession(s, a.Script());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(e2e::MaskTimes(s.Read("wFormda.txt"))
                .find("3 \nS.txt \nFro F\xC3\xA9tuque rouge\n\xC3\x89\xC3\xA9 \xC3\x89pervi\xC3\xA8re "
                      "\xC3\xA9l\xC3\xA9gante\nPoan Poa annua\n"),
            std::string::npos)
      << s.Read("wFormda.txt");
}

// Values that their trait types allow, missing values and symmetric distances
// (within 1e-6 of the largest) import; the refusals are in BadImports.
TEST(Wizard, ValuesWithinTheirTypesImport) {
  e2e::Session s;
  s.Write("B.txt", "1.5 1\n-999 -999\n3 0\nt1 t2\n");
  s.Write("W.txt", "1 0\n0 -999\n3 1\nc1 c2\n");
  s.Write("F.txt", "0 2 -999\n2 0 4\n-999 4.000001 0\n");
  Answers a;
  a.f = true;
  a.types = "3 1";
  const e2e::RunResult r = NewSession(s, a.Script());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The missing distance stays missing when the others are scaled.
  EXPECT_NE(e2e::MaskTimes(s.Read("wFormda.txt")).find("SMW 1\n1\n3\n0\t0.5\t-999\t\n0.5\t0\t1\t\n-999\t1\t0\t\n"),
            std::string::npos)
      << s.Read("wFormda.txt");
}

// A file of trait types that ends early is asked again, as a file that does
// not open is.
TEST(Wizard, TraitTypesFileOneNumberShortIsAskedAgain) {
  e2e::Session s;
  s.Write("B.txt", kB);
  s.Write("W.txt", kW);
  s.Write("types.txt", "3\n");
  s.Write("types2.txt", "3 2\n");
  const std::string answers = Replace(Answers().Script(), "k\n3 2\ny\n", "f\ntypes.txt\nf\ntypes2.txt\ny\n");
  const e2e::RunResult r = NewSession(s, answers);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "File types.txt holds 1 of the 2 numbers needed.\n");
  EXPECT_EQ(e2e::MaskTimes(s.Read("wFormda.txt")), kBase);
  EXPECT_EQ(s.Read("types.txt"), "3\n");
}

TEST(Wizard, AFileThatDoesNotOpenIsAskedAgain) {
  e2e::Session s;
  s.Write("B.txt", kB);
  s.Write("W.txt", kW);
  const e2e::RunResult r = s.Run("N\nw\n1\nnone.txt\n" + Answers().Script() + "C\nX\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "\ncan't open none.txt \n");
  EXPECT_NE(r.out.find("Enter data file name: \aEnter data file name: "), std::string::npos);
  EXPECT_EQ(e2e::MaskTimes(s.Read("wFormda.txt")), kBase);
}

// A value that its trait type refuses asks the trait types again, then the
// name of B: a type typed wrongly is mended and the same file named again, or
// the file is corrected, or both; every other answer stands. The import then
// writes what a direct import with the last answers and file writes.
TEST(Wizard, ATraitTypeRefusalAsksTheTypesAgainThenB) {
  struct Case {
    const char* name;
    std::string bad;      // B.txt at first
    std::string types;    // typed first
    std::string message;  // stderr, before "\nfile B.txt "
    std::string again;    // the entries after the refusal: types, y, the name of B
    std::string good;     // good.txt, when named again
    std::string finalTypes;
  };
  const std::string halfState = "1.5 2\n-999 2.5\n3 2\nt1 t2\n";
  const std::vector<Case> cases = {
      {"binary trait holding 2: retyped", kB, "3 1",
       "\nFile B.txt, line 1: 2 is neither 0 nor 1, but trait t2 is binary (type 1).\n", "k\n3 2\ny\nB.txt\n", "",
       "3 2"},
      {"nominal trait holding 2.5: retyped", halfState, "3 2",
       "\nFile B.txt, line 2: 2.5 is not a whole number, but trait t2 is nominal (type 2).\n",
       "k\n3 3\ny\nB.txt\n", "", "3 3"},
      {"ordinal trait holding 2.5: retyped", halfState, "3 4",
       "\nFile B.txt, line 2: 2.5 is not a whole number, but trait t2 is ordinal (type 4).\n",
       "k\n3 3\ny\nB.txt\n", "", "3 3"},
      {"types kept, file corrected", halfState, "3 2",
       "\nFile B.txt, line 2: 2.5 is not a whole number, but trait t2 is nominal (type 2).\n",
       "k\n3 2\ny\ngood.txt\n", kB, "3 2"},
      {"refused twice", kB, "3 1",
       "\nFile B.txt, line 1: 2 is neither 0 nor 1, but trait t2 is binary (type 1).\n\nfile B.txt "
       "\nFile B.txt, line 1: 1.5 is neither 0 nor 1, but trait t1 is binary (type 1).\n",
       "k\n1 2\ny\nB.txt\nk\n3 2\ny\nB.txt\n", "", "3 2"},
  };
  const std::string kTypesPrompt =
      "Trait type (1 for dichotomous, 2 for nominal, 3 for interval or ratio scale, 4 for ordinal): \n"
      "Traits:     \t        t1\t        t2\t\nRead input from file (f) or from the keyboard (k)? f/k ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string finalB = c.good.empty() ? c.bad : c.good;
    e2e::Session direct;
    direct.Write("B.txt", finalB);
    direct.Write("W.txt", kW);
    Answers d;
    d.types = c.finalTypes;
    ASSERT_EQ(NewSession(direct, d.Script()).status, 0);

    e2e::Session s;
    s.Write("B.txt", c.bad);
    s.Write("W.txt", kW);
    if (!c.good.empty()) s.Write("good.txt", c.good);
    Answers a;
    a.types = c.types;
    a.typesAgain = c.again;
    const e2e::RunResult r = NewSession(s, a.Script());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.message + "\nfile B.txt ");
    const std::size_t refused = r.out.find(
        "\nFile B.txt refused. Correct the trait types, then name the file again (corrected, or another).\n" +
        kTypesPrompt);
    ASSERT_NE(refused, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Are these correct? y/n Enter data file name: ", refused), std::string::npos);
    EXPECT_EQ(r.out.find("Correct it, or name another file."), std::string::npos);
    // good.txt names the data set as B.txt does in the direct import.
    std::string written = e2e::MaskTimes(s.Read("wFormda.txt"));
    if (!c.good.empty()) written = Replace(written, "good.txt \n", "B.txt \n");
    EXPECT_EQ(written, e2e::MaskTimes(direct.Read("wFormda.txt")));
    EXPECT_EQ(s.Read("B.txt"), c.bad);
  }
}

// A file that cannot be read as B is asked again by its name only, also
// after a refusal of the types.
TEST(Wizard, AnUnreadableBAfterATypeRefusalAsksItsNameOnly) {
  e2e::Session s;
  s.Write("B.txt", kB);
  s.Write("W.txt", kW);
  s.Write("short.txt", "1.5 2\n-999 1\n");
  Answers a;
  a.types = "3 1";
  a.typesAgain = "k\n3 2\ny\nshort.txt\nB.txt\n";
  const e2e::RunResult r = NewSession(s, a.Script());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nFile short.txt refused. Correct it, or name another file.\nEnter data file name: "),
            std::string::npos);
  EXPECT_EQ(e2e::MaskTimes(s.Read("wFormda.txt")), kBase);
}

// The line and the cause that a refusal names: a decimal comma at the first
// line whose count of values is wrong, not where the values ran out; a header
// line of column names (R's write.table and write.csv write one) as such, in
// B and in a file of species names.
TEST(Wizard, RefusalsNameTheLineAndTheCause) {
  struct Case {
    const char* name;
    const char* file;
    std::string text;
    int otus;
    std::string message;  // stderr, before "\nfile <file> "
  };
  const std::string kComma =
      " values; the answers need 2 on each line (OTUs as rows: one value per trait).\n"
      "A decimal comma (1,5 for 1.5) also makes one value two.\n";
  const std::string kHeader = " looks like a header line of column names (it begins with ";
  const std::string kRemove = "): remove that line.\n";
  const std::vector<Case> cases = {
      {"a decimal comma on the last row, labels after", "B.txt", "1 2\n3 4\n1,5 2\nt1 t2\n", 3,
       "\nFile B.txt, line 3 holds 3" + kComma},
      {"decimal commas from line 3, the values run out on line 5", "B.txt",
       "1 2\n3 4\n1,5 2,5\n3 4\n5,5 6\n7 8\nt1 t2\n", 6, "\nFile B.txt, line 3 holds 4" + kComma},
      {"write.table's header line", "B.txt", "\"t1\" \"t2\"\n1.5 2\n-999 1\n3 2\n", 3,
       "\nFile B.txt, line 1" + kHeader + "\"t1\"" + kRemove},
      {"write.csv's header line", "B.txt", "\"\",\"t1\",\"t2\"\n1.5,2\n-999,1\n3,2\n", 3,
       "\nFile B.txt, line 1" + kHeader + "\"\"" + kRemove},
      {"a header line after a blank line", "B.txt", "\nt1 t2\n1.5 2\n-999 1\n3 2\n", 3,
       "\nFile B.txt, line 2" + kHeader + "t1" + kRemove},
      {"a first line with a missing value written NA", "B.txt", "NA 2\n-999 1\n3 2\nt1 t2\n", 3,
       "\nFile B.txt, line 1: \"NA\" is not a number; a missing value is written -999.\n"},
      {"species with a header line", "S.txt", "x\n" + kSpecies, 3, "\nFile S.txt, line 1" + kHeader + "x" + kRemove},
      {"species with a quoted header line", "S.txt", "\"name\"\n" + kSpecies, 3,
       "\nFile S.txt, line 1" + kHeader + "\"name\"" + kRemove},
      {"species with one name more", "S.txt", kSpecies + "Poa alpina\n", 3,
       "\nFile S.txt, line 4: \"Poa alpina\" is one name more than the 3 expected.\n"},
      {"species of one word with one name more", "S.txt", "Carex\nPoa\nFestuca\nBromus\n", 3,
       "\nFile S.txt, line 4: \"Bromus\" is one name more than the 3 expected.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::Session s;
    for (const auto& [name, text] : With(With(BaseFiles(), "S.txt", kSpecies), c.file, c.text)) s.Write(name, text);
    Answers a;
    a.otus = c.otus;
    a.species = true;
    // The input ends at the prompt for the refused file's name: for B before
    // the trait types, for the species file at the end.
    const std::string script = a.Script();
    const e2e::RunResult r = s.Run(
        "N\nw\n1\n" + (c.file == std::string("B.txt") ? script.substr(0, script.find("k\n3 2\n")) : script));
    EXPECT_EQ(r.err, c.message + "\nfile " + c.file + " \nfile input \nEND OF FILE !!!\n\nQuit and restart VELDRA.\n\a");
    EXPECT_FALSE(s.Exists("wFormda.txt"));
  }
}

// The simulator's B_Simulated.txt, W_Simulated.txt and E_Simulated.txt (each
// matrix followed by the simulator's caption and, in W, its report) and its
// TraitTypes_Simulated.txt import as they are, as the matrices alone do. A
// caption that is not the simulator's is refused.
TEST(Wizard, TheSimulatorsFilesImportAsTheyAre) {
  e2e::Session sim;
  sim.Write("B.txt", "1 2\n3 4\n5 7\n0 1\n");
  sim.Write("E.txt", "1 2 4\n");
  sim.Write("R.txt", "1.5\n0\n");
  sim.Write("F.txt", "0.5 0\n");
  // 3 sites, 4 OTUs, 2 traits from B.txt, 1 factor from E.txt; seed 42.
  const e2e::RunResult simulated =
      sim.Run("A\n3\n4\n2\nt\nB.txt\n1\ne\nE.txt\nn\nR.txt\nF.txt\n5\n0.5\n0.5\n0.5\n40\nn\n2\n42\nn\nX\n");
  ASSERT_EQ(simulated.status, 0) << simulated.err;
  const std::vector<std::string> names = {"B_Simulated.txt", "W_Simulated.txt", "E_Simulated.txt"};
  const std::vector<std::string> captions = {"Trait data (standardized", "\nCommunity data matrix at final step",
                                             "\nEcosystem data matrix at final step"};
  // B: OTUs as rows; W: communities as rows; E: one variable; types from the file.
  Answers a;
  a.e = true;
  a.bName = names[0];
  a.wName = names[1];
  a.eName = names[2];
  a.otus = 4;
  a.bLabels = 1;
  a.communities = 3;
  a.wLabels = 1;
  a.wLayout = 1;
  a.nenv = 1;
  a.eLabels = 1;
  a.types = "3 3";
  const std::string script = Replace(a.Script(), "k\n3 3\ny\n", "f\nTraitTypes_Simulated.txt\ny\n");

  e2e::Session as;  // the files as the simulator wrote them
  e2e::Session plain;  // the matrices alone
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string text = sim.Read(names[k]);
    const std::size_t at = text.find(captions[k]);
    ASSERT_NE(at, std::string::npos) << names[k] << "\n" << text;
    as.Write(names[k], text);
    plain.Write(names[k], text.substr(0, at));
  }
  for (const e2e::Session* s : {&as, &plain})
    s->Write("TraitTypes_Simulated.txt", sim.Read("TraitTypes_Simulated.txt"));
  const e2e::RunResult r = NewSession(as, script);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(NewSession(plain, script).status, 0);
  EXPECT_EQ(e2e::MaskTimes(as.Read("wFormda.txt")), e2e::MaskTimes(plain.Read("wFormda.txt")));

  // Another caption after the values of B is refused as any surplus is.
  e2e::Session other;
  for (const std::string& name : names) other.Write(name, plain.Read(name));
  other.Write(names[0], plain.Read(names[0]) + "Trait data (4 OTUs):\n");
  const e2e::RunResult refused = other.Run("N\nw\n1\n" + script.substr(0, script.find("f\nTraitTypes")));
  EXPECT_EQ(refused.err.rfind("\nFile B_Simulated.txt, line 5: \"Trait\" comes after the 8 values and labels "
                              "expected.\n", 0),
            0u)
      << refused.err;
}

// Created species labels: a name of one word whose label (its first 2
// characters) is taken takes the next letters of the name before any letter
// is raised or a sign used; names of two words keep the rule of capitals
// (Carex nigra, Carex nitida: Cani, CAni).
TEST(Wizard, CreatedLabelsOfOneWordNamesTakeMoreLetters) {
  struct Case {
    std::string names;
    std::string entries;  // as the formatted data keeps them
  };
  const std::vector<Case> cases = {
      {"Dactylis\nDaucus\nPoa annua\n", "Da Dactylis\nDau Daucus\nPoan Poa annua\n"},
      {"Dactylis\nDactylorhiza\nDactylus\n", "Da Dactylis\nDac Dactylorhiza\nDact Dactylus\n"},
      {"Po\nPoa\nPoa annua\n", "Po Po\nPoa Poa\nPoan Poa annua\n"},
      {"Carex nigra\nCarex nitida\nCa\n", "Cani Carex nigra\nCAni Carex nitida\nCa Ca\n"},
      // A name of two letters has no more to give: the capitals come next.
      {"Poa\nPo\nPoa annua\n", "Po Poa\nPO Po\nPoan Poa annua\n"},
      // Labels are 4 bytes cut between letters: "Décor" gives "D" ("Dé" takes
      // 3 bytes), "Déce" then "Dé".
      {"D\xC3\xA9" "cor\nD\xC3\xA9" "ce\nPoa annua\n",
       "D D\xC3\xA9" "cor\nD\xC3\xA9 D\xC3\xA9" "ce\nPoan Poa annua\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    e2e::Session s;
    s.Write("B.txt", kB);
    s.Write("W.txt", kW);
    s.Write("S.txt", c.names);
    Answers a;
    a.species = true;
    const e2e::RunResult r = NewSession(s, a.Script());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(s.Read("wFormda.txt").find("3 \nS.txt \n" + c.entries), std::string::npos) << s.Read("wFormda.txt");
  }
}

}  // namespace

}  // namespace e2e_wizard_test
