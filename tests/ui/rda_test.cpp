// The interactive redundancy analysis driven by answer scripts in a temporary
// folder: the report appended to "prinda.txt", the rounds that a bad data
// file ends, and the codes that reach the caller. Reference values:
// tests/reference/numeric_redundancy.R (vegan::rda), as printed with "%g".
#include "ui/rda.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "base/test_streams.hpp"
#include "common/temp_folder.hpp"
#include "ui/recovery_point.hpp"

namespace ui_rda_test {

namespace {

const std::string kData = "6 3 2\n1 2 0\n3 2 1\n2 3 1\n5 1 2\n4 5 3\n6 4 5\n1 2\n2 1\n3 3\n4 5\n5 4\n6 7\n";
const std::string kRule = "=============================================================\n";

struct RdaRun {
  std::optional<int> code;
  int result = 0;
  std::string out, err, report;
};

RdaRun Answer(const test_common::TempFolder& folder, const std::string& typed) {
  TextInput keyboard(typed, "input");
  ConsoleOn console(keyboard);
  CapturedStd std;
  RdaRun r;
  r.code = RecoveryCodeOf([&] { r.result = rda(); });
  std.Stop();
  r.out = std.Out();
  r.err = std.Err();
  if (std::filesystem::is_regular_file(folder.dir() / "prinda.txt")) r.report = folder.Read("prinda.txt");
  return r;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The values of the line after `title` (the first at or after `from`).
std::vector<double> ValuesAfter(const std::string& text, const std::string& title, std::size_t from = 0) {
  std::size_t at = text.find(title, from);
  std::vector<double> v;
  if (at == std::string::npos) return v;
  at += title.size();
  const std::size_t end = text.find('\n', at);
  std::string line = text.substr(at, end - at);
  char* p = line.data();
  for (;;) {
    char* stop = nullptr;
    const double x = std::strtod(p, &stop);
    if (stop == p) break;
    v.push_back(x);
    p = stop;
  }
  return v;
}

void ExpectUpToSign(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_NEAR(std::fabs(got[i]), std::fabs(want[i]), 2e-6 * std::max(1.0, std::fabs(want[i]))) << what << " " << i;
}

const std::string kHead = kRule +
                          "Analise de Redundancia (RDA)\ncf. Varnost & Varnost 1998, p.579-594.\n"
                          "\nDADOS: \tdata.txt\nNumero de unidades amostrais: \t6\nNumero de variaveis em y: \t3\n"
                          "Numero de variaveis em x: \t2\n"
                          "\nMatriz y:\n1\t2\t0\t\n3\t2\t1\t\n2\t3\t1\t\n5\t1\t2\t\n4\t5\t3\t\n6\t4\t5\t\n\n"
                          "\nMatriz x:\n1\t2\t\n2\t1\t\n3\t3\t\n4\t5\t\n5\t4\t\n6\t7\t\n\n\n";

const char* const kAlways[] = {
    "\nAutovalores canonicos (espaco definido pelas variaveis x): \n",
    "\nProporcao dos eixos canonicos em relacao aa variacao total das variaveis y:\n",
    "\nAutovetores (espaco definido pelas variaveis x): \n",
    "\nEscores de unidades amostrais (espaco definido pelas variaveis x): \n",
    "\nEscores de unidades amostrais (espaco definido pelas variaveis y): \n",
    "\n\nCorrelacao entre escores no espaco definido por Y e por X (eixo de ordenacao 1): ",
    "\nCorrelacao entre escores no espaco definido por Y e por X (eixo de ordenacao 2): ",
    "\n\n\nCorrelacao entre variaveis em X e os eixos de ordenacao canonica:\nVar. 1:\t",
    "\nEscores de variaveis em X para biplots:\nVar. 1:\t",
    "\nAutovalores nao-canonicos (espaco definido pelas variaveis yRes = y-yP): \n",
    "\nProporcao dos eixos nao-canonicos em relacao a variacao total das variaveis y:\n",
    "\nAnalise de Componentes Principais com a matriz Y (ordenacao nao-canonica)\n",
    "\nAutovalores (espaco definido pelas variaveis y): \n",
    "\nProporcao dos eixos em relacao aa variacao total das variaveis y:\n",
    "\nAutovetores (espaco definido pelas variaveis y): \n",
};
const char* const kDetailed[] = {
    "\nMatriz xTx:\n",
    "\nMatriz xTy:\n",
    "\nMatriz S inversa:\n",
    "\nMatriz com os coeficientes de regressao:\n",
    "\nMatriz com y preditos:\n",
    "\nMatriz de covariancias (espaco definido pelas variaveis x): \n",
    "\nMatriz de covariancias (espaco definido pelas variaveis yRes = y-yP): \n",
    "\nAutovetores nao-canonicos (espaco definido pelas variaveis yRes = y-yP): \n",
    "\nEscores de unidades amostrais (espaco definido pelas variaveis yRes = y-yP): \n",
    "Matriz de covariancias: \n",
};

// The numbers of one round against vegan.
void CheckRound(const std::string& round) {
  const std::string canonical = "(espaco definido pelas variaveis x): \n";
  ExpectUpToSign(ValuesAfter(round, "\nAutovalores canonicos " + canonical), {6.49723, 0.451251}, "eigenvalues");
  ExpectUpToSign(ValuesAfter(round, "variacao total das variaveis y:\n"), {0.732771, 0.050893}, "proportions");
  ExpectUpToSign(ValuesAfter(round, "(eixo de ordenacao 1): "), {0.9702}, "correlation 1");
  ExpectUpToSign(ValuesAfter(round, "(eixo de ordenacao 2): "), {0.508909}, "correlation 2");
  ExpectUpToSign(ValuesAfter(round, "canonica:\nVar. 1:\t"), {0.970193, 0.00197286}, "r(x1, G)");
  ExpectUpToSign(ValuesAfter(round, "\nVar. 2:\t", round.find("canonica:\n")), {0.862509, 0.233033}, "r(x2, G)");
  ExpectUpToSign(ValuesAfter(round, "biplots:\nVar. 1:\t"), {0.856014, 0.00087455}, "biplot x1");
  ExpectUpToSign(ValuesAfter(round, "\nVar. 2:\t", round.find("biplots:\n")), {0.761002, 0.103301}, "biplot x2");
  ExpectUpToSign(ValuesAfter(round, "\nAutovalores nao-canonicos (espaco definido pelas variaveis yRes = y-yP): \n"),
                 {1.5095, 0.395878, 0.0128053}, "non-canonical eigenvalues");
  ExpectUpToSign(ValuesAfter(round, "\nAutovalores (espaco definido pelas variaveis y): \n"),
                 {6.90852, 1.88451, 0.0736349}, "pca eigenvalues");
  const std::vector<double> unit1 = ValuesAfter(
      round, "\nEscores de unidades amostrais (espaco definido pelas variaveis y): \n", round.find("Principais"));
  ASSERT_EQ(unit1.size(), 3u);
  EXPECT_NEAR(std::fabs(unit1[0]), 3.27623, 2e-6 * 3.27623) << "pca score of unit 1 on axis 1";
}

TEST(Rda, SummaryThenDetailedRound) {
  test_common::TempFolder folder;
  folder.Write("data.txt", kData);
  // An upper-case D is taken; a letter other than n or s is asked again.
  const RdaRun r = Answer(folder, "data.txt\nr\nn\ndata.txt\nD\nx\ns\n");
  ASSERT_FALSE(r.code) << r.err;
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(Count(r.out,
                  "Analise de Redundancia (RDA)\ncf. Varnost & Varnost 1998, p.579-594.\n"
                  "Especifique nome do arquivo de dados: Apresentar resultados resumidos(r) ou "
                  "detalhados(d)? \nExaminar resultados no arquivo prinda.txt.\n\n"
                  "Executar nova analise(n) ou sair(s)? "),
            2);
  EXPECT_EQ(Count(r.err, "Incorrect input = x"), 1);

  const std::size_t second = r.report.find(kRule, 1);
  ASSERT_NE(second, std::string::npos);
  const std::string summary = r.report.substr(0, second), detailed = r.report.substr(second);
  EXPECT_EQ(summary.substr(0, kHead.size()), kHead);
  EXPECT_EQ(detailed.substr(0, kHead.size()), kHead);
  for (const std::string& round : {summary, detailed}) {
    SCOPED_TRACE(&round == &summary ? "summary" : "detailed");
    EXPECT_EQ(round.substr(round.size() - 3), "\n\n\n");
    std::size_t at = 0;
    for (const char* title : kAlways) {
      const std::size_t found = round.find(title, at);
      ASSERT_NE(found, std::string::npos) << title;
      at = found + 1;
    }
    CheckRound(round);
  }
  for (const char* title : kDetailed) {
    EXPECT_EQ(Count(summary, title), 0) << title;
    EXPECT_EQ(Count(detailed, title), 1) << title;
  }
  // Detailed: the regression coefficients and the inverse follow X'X, X'Y.
  ExpectUpToSign(ValuesAfter(detailed, "\nMatriz com os coeficientes de regressao:\n"), {0.660079, 1.14229, 0.798419},
                 "B row 1");
  ExpectUpToSign(ValuesAfter(detailed, "\nMatriz xTx:\n"), {17.5, 18}, "X'X row 1");
}

// Rounds a bad data file ends: the next round starts and runs.
struct BadRound {
  const char* name;
  const char* content;  // null: no such file
  const char* message;  // on stderr
  bool asksReport;      // the r/d prompt comes before the failure
};

const BadRound kBadRounds[] = {
    {"missing file", nullptr, "\ncan't open bad.txt \n", false},
    {"short file", "2 1 1\n5\n", "\nfile input.txt ", true},
    {"nan value", "2 1 1\n1 nan\n2 3\n", "\nfile input.txt ", true},
    {"inf value", "2 1 1\n1 2\n-inf 3\n", "\nfile input.txt ", true},
    {"count beyond the file", "1000000000 1000000 1\n1 2 3 4\n", "\nfile input.txt ", true},
    {"one unit", "1 1 1\n1 2\n", "\nfile input.txt ", true},
    {"no response", "2 0 1\n1\n2\n", "\nfile input.txt ", true},
    {"no explanatory variable", "2 1 0\n1\n2\n", "\nfile input.txt ", true},
    {"count not a number", "two 1 1\n", "\nfile input.txt ", true},
    {"variables beyond the ceiling", nullptr, "\nMais de 500 variaveis em y ou em x: arquivo recusado.\n", true},
};

// 501 responses of two units: a file large enough for its counts, refused by
// the ceiling on the p x p work.
std::string ManyVariables() {
  std::string text = "2 501 1\n";
  for (int v = 0; v < 2 * 502; ++v) text += std::to_string(v % 7) + " ";
  return text + "\n";
}

TEST(Rda, BadDataFileStartsTheNextRound) {
  for (const BadRound& b : kBadRounds) {
    SCOPED_TRACE(b.name);
    test_common::TempFolder folder;
    folder.Write("data.txt", kData);
    if (b.content) folder.Write("bad.txt", b.content);
    if (std::string(b.name) == "variables beyond the ceiling") folder.Write("bad.txt", ManyVariables());
    const RdaRun r = Answer(folder, std::string("bad.txt\n") + (b.asksReport ? "r\n" : "") + "data.txt\nr\ns\n");
    ASSERT_FALSE(r.code) << r.err;
    EXPECT_EQ(r.result, 1);
    EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
    EXPECT_EQ(Count(r.out, "Especifique nome do arquivo de dados: "), 2);
    EXPECT_EQ(Count(r.out, "\nExaminar resultados no arquivo prinda.txt.\n\n"), 1);
    // The failed round leaves nothing in the report: only the round that
    // ran is appended.
    EXPECT_EQ(Count(r.report, "\nDADOS: \tdata.txt\n"), 1);
    EXPECT_EQ(Count(r.report, kRule), 1);
    EXPECT_EQ(r.report.find("bad.txt"), std::string::npos);
    EXPECT_EQ(Count(r.report, "\nAutovalores canonicos"), 1);
    CheckRound(r.report.substr(r.report.find(kHead)));
  }
}

// The ceiling on the variables at its edge, in y and in x: 500 is read and
// analysed (the round reaches its report; with 500 x variables and 3 units
// X'X is singular, which the report says), 501 is refused and the next
// round runs.
TEST(Rda, VariableCeilingAtItsEdge) {
  struct Edge {
    int p, q;
    bool refused;
  } const edges[] = {{500, 1, false}, {501, 1, true}, {1, 500, false}, {1, 501, true}};
  for (const Edge& e : edges) {
    SCOPED_TRACE(std::to_string(e.p) + " y, " + std::to_string(e.q) + " x");
    test_common::TempFolder folder;
    std::string text = "3 " + std::to_string(e.p) + " " + std::to_string(e.q) + "\n";
    for (int i = 0; i < 3; ++i) {
      for (int v = 0; v < e.p; ++v) text += std::to_string((i * 7 + v * 3) % 11) + " ";
      text += "\n";
    }
    for (int i = 0; i < 3; ++i) {
      for (int v = 0; v < e.q; ++v) text += std::to_string((i * 5 + v * v + 1) % 13) + " ";
      text += "\n";
    }
    folder.Write("wide.txt", text);
    folder.Write("data.txt", kData);
    // A refused file starts the next round, which reads the small file.
    const RdaRun r = Answer(folder, std::string("wide.txt\nr\n") + (e.refused ? "data.txt\nr\n" : "") + "s\n");
    ASSERT_FALSE(r.code) << r.err;
    EXPECT_EQ(r.result, 1);
    const bool refused = r.err.find("\nMais de 500 variaveis em y ou em x: arquivo recusado.\n") != std::string::npos;
    EXPECT_EQ(refused, e.refused) << r.err;
    EXPECT_EQ(Count(r.report, "\nDADOS: \twide.txt\n"), e.refused ? 0 : 1);
    if (!e.refused) {
      EXPECT_EQ(Count(r.report, "Numero de variaveis em y: \t" + std::to_string(e.p) + "\n"), 1);
      EXPECT_EQ(Count(r.report, "Numero de variaveis em x: \t" + std::to_string(e.q) + "\n"), 1);
    }
  }
}

// A name is one word of any length up to 4095 bytes: a long name opens its
// own file; a longer one is refused and asked again.
TEST(Rda, LongNames) {
  test_common::TempFolder folder;
  const std::string name(100, 'd');
  folder.Write(name, kData);
  const std::string tooLong(4096, 'e');
  const RdaRun r = Answer(folder, tooLong + "\n" + name + "\nr\ns\n");
  ASSERT_FALSE(r.code) << r.err;
  EXPECT_EQ(Count(r.out, "Especifique nome do arquivo de dados: "), 2);
  EXPECT_EQ(Count(r.report, "\nDADOS: \t" + name + "\n"), 1);
  EXPECT_EQ(r.err.find("can't open"), std::string::npos) << r.err;
}

TEST(Rda, SingularSystem) {
  test_common::TempFolder folder;
  folder.Write("data.txt", "3 1 2\n1\n2\n4\n1 2\n2 4\n3 6\n");
  const RdaRun r = Answer(folder, "data.txt\nd\ns\n");
  ASSERT_FALSE(r.code) << r.err;
  EXPECT_TRUE(r.err == "gaussj: Singular Matrix-1" || r.err == "gaussj: Singular Matrix-2") << r.err;
  const std::string tail =
      "\nMatriz xTx:\n2\t4\t\n4\t8\t\n\n\nMatriz xTy:\n3\t\n6\t\n"
      "\nSistema singular (xTx nao inversivel): resultados nao computaveis.\n\n\n\n";
  ASSERT_GE(r.report.size(), tail.size());
  EXPECT_EQ(r.report.substr(r.report.size() - tail.size()), tail);
  EXPECT_EQ(Count(r.out, "\nExaminar resultados no arquivo prinda.txt.\n\n"), 1);
}

// Values near 1e300: the covariances overflow, and the report says that the
// values are too large, not that X'X is singular.
TEST(Rda, ValuesTooLarge) {
  test_common::TempFolder folder;
  folder.Write("data.txt", "3 1 1\n1e300\n-1e300\n1.5e300\n1\n2\n3\n");
  const RdaRun r = Answer(folder, "data.txt\nr\ns\n");
  ASSERT_FALSE(r.code) << r.err;
  EXPECT_EQ(Count(r.report, "\nValores grandes demais (covariancias nao finitas): resultados nao computaveis.\n"), 1)
      << r.report;
  EXPECT_EQ(Count(r.report, "Sistema singular"), 0) << r.report;
  EXPECT_EQ(r.err.find("gaussj"), std::string::npos) << r.err;
}

// The end of the console input is the caller's: code 2, wherever it comes.
TEST(Rda, EndOfInputReachesTheCaller) {
  for (const char* typed : {"", "data.txt\n", "data.txt\nr\n", "absent.txt\n"}) {
    SCOPED_TRACE(typed);
    test_common::TempFolder folder;
    folder.Write("data.txt", kData);
    const RdaRun r = Answer(folder, typed);
    EXPECT_EQ(r.code, std::optional<int>(2));
  }
}

// A report that cannot be opened is code 4 at once; one that cannot be
// written is code 3 at its close, before the console is told to look at it.
TEST(Rda, ReportFailures) {
  {
    test_common::TempFolder folder;
    folder.Write("data.txt", kData);
    std::filesystem::create_directory(folder.dir() / "prinda.txt");
    const RdaRun r = Answer(folder, "data.txt\nr\ns\n");
    EXPECT_EQ(r.code, std::optional<int>(4));
    EXPECT_NE(r.err.find("\ncan't open prinda.txt \n"), std::string::npos) << r.err;
    EXPECT_EQ(Count(r.out, "Especifique nome do arquivo de dados: "), 1);
    EXPECT_EQ(r.out.find("Apresentar resultados"), std::string::npos);
  }
  if (std::filesystem::exists("/dev/full")) {
    test_common::TempFolder folder;
    folder.Write("data.txt", kData);
    std::filesystem::create_symlink("/dev/full", folder.dir() / "prinda.txt");
    const RdaRun r = Answer(folder, "data.txt\nd\ns\n");
    EXPECT_EQ(r.code, std::optional<int>(3));
    EXPECT_EQ(r.out.find("Examinar resultados"), std::string::npos);
  }
}

// A round that does not end leaves the old report whole, byte for byte: a
// data file that ends early, the console input that ends in the middle of
// the data, and a report that cannot be written.
TEST(Rda, FailedRoundKeepsTheOldReport) {
  const std::string old = "old results\n\tkept as they are\n";
  // Each run ends with the console input (code 2).
  struct Case {
    const char* name;
    const char* typed;
  };
  const Case cases[] = {
      {"short data file, then a round that finds no file", "short.txt\nd\nabsent.txt\n"},
      {"end of input after the data file", "short.txt\nr\n"},
      {"end of input before the choice", "data.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_common::TempFolder folder;
    folder.Write("data.txt", kData);
    folder.Write("short.txt", "6 3 2\n1 2 0\n3 2\n");
    folder.Write("prinda.txt", old);
    const RdaRun r = Answer(folder, c.typed);
    EXPECT_EQ(r.code, std::optional<int>(2));
    EXPECT_EQ(r.report, old);
    int left = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder.dir()))
      left += e.path().filename().string().find(".incomplete") != std::string::npos;
    EXPECT_EQ(left, 0);
  }
  // The round that runs appends to the old text.
  test_common::TempFolder folder;
  folder.Write("data.txt", kData);
  folder.Write("prinda.txt", old);
  const RdaRun r = Answer(folder, "data.txt\nr\ns\n");
  ASSERT_FALSE(r.code) << r.err;
  EXPECT_EQ(r.report.substr(0, old.size()), old);
  EXPECT_EQ(r.report.substr(old.size(), kHead.size()), kHead);
}

}  // namespace

}  // namespace ui_rda_test
