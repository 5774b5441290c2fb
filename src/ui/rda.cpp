#include "ui/rda.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "base/arrays.hpp"
#include "base/console.hpp"
#include "base/console_input.hpp"
#include "base/file_access.hpp"
#include "base/recovery.hpp"
#include "base/safe_writer.hpp"
#include "resemblance/redundancy.hpp"
#include "base/data_file_reader.hpp"
#include "session/formatted_data.hpp"
#include "ui/recovery_point.hpp"

namespace {

constexpr char kReportName[] = "prinda.txt";
// The data file is named so in the reader's messages, whatever its name.
constexpr char kDataLabel[] = "input.txt";
// The most variables in y or in x: 500 x 500 covariance matrices and their
// eigen analyses take a few seconds at most.
constexpr int kMaxRdaVariables = 500;

struct RdaData {
  int n = 0, p = 0, q = 0;
  OwnedMatrix<double> Y, X;
};

// The data file is refused as a failed read is.
[[noreturn]] void RefuseData() {
  std::FILE* none = nullptr;
  FailReading(none, kDataLabel);
}

std::string AskDataFileName() {
  std::printf("Analise de Redundancia (RDA)\ncf. Varnost & Varnost 1998, p.579-594.\n");
  for (;;) {
    std::printf("Especifique nome do arquivo de dados: ");
    FlushConsole();
    std::string name;
    freadck(StandardInput(), "%s", &name, "keyboard");
    if (name.size() <= kFileNameLength) return name;
    Bell();
  }
}

void ReadRows(InputStream& data, int n, int m, double** a) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      freadck(data, "%lf", &a[i][j], kDataLabel);
      if (!std::isfinite(a[i][j])) RefuseData();
    }
}

// Steps of the round that read the data file, each part written to the
// report as it is read.
void ReadData(InputStream& data, std::FILE* report, const std::string& name, RdaData& d) {
  freadck(data, "%d", &d.n, kDataLabel);
  freadck(data, "%d", &d.p, kDataLabel);
  freadck(data, "%d", &d.q, kDataLabel);
  // Every value takes at least one byte: counts beyond the file's size are
  // refused before anything is allocated.
  const std::optional<std::uint64_t> size = RegularFileSize(data.File());
  if (d.n < 2 || d.p < 1 || d.q < 1 || !size ||
      static_cast<std::uint64_t>(d.n) * (static_cast<std::uint64_t>(d.p) + static_cast<std::uint64_t>(d.q)) > *size)
    RefuseData();
  // The covariance matrices and eigen analyses take p x p and q x q work:
  // more variables than the ceiling are refused before anything is allocated.
  if (d.p > kMaxRdaVariables || d.q > kMaxRdaVariables) {
    std::fprintf(stderr, "\nMais de %d variaveis em y ou em x: arquivo recusado.\n", kMaxRdaVariables);
    RefuseData();
  }
  std::fprintf(report, "\nDADOS: \t%s\n", name.c_str());
  std::fprintf(report, "Numero de unidades amostrais: \t%d\n", d.n);
  std::fprintf(report, "Numero de variaveis em y: \t%d\n", d.p);
  std::fprintf(report, "Numero de variaveis em x: \t%d\n", d.q);
  d.Y = OwnedMatrix<double>(d.n, d.p);
  ReadRows(data, d.n, d.p, d.Y.get());
  RedundancyRows(report, "\nMatriz y:\n", d.n, d.p, d.Y.get());
  std::fprintf(report, "\n");
  d.X = OwnedMatrix<double>(d.n, d.q);
  ReadRows(data, d.n, d.q, d.X.get());
  RedundancyRows(report, "\nMatriz x:\n", d.n, d.q, d.X.get());
  std::fprintf(report, "\n");
}

// The ordination of the residuals; `detailed` adds the covariance matrix, the
// eigenvectors and the scores.
void WriteResidualAxes(std::FILE* fp, const RedundancyFit& fit, bool detailed) {
  const CovarianceAxes& a = fit.residual;
  if (detailed) {
    RedundancyRows(fp, "\nMatriz de covariancias (espaco definido pelas variaveis yRes = y-yP): \n", fit.p, fit.p,
                   a.cov.get());
  }
  RedundancyValues(fp, "\nAutovalores nao-canonicos (espaco definido pelas variaveis yRes = y-yP): \n", a.k, a.eig);
  RedundancyValues(fp, "\nProporcao dos eixos nao-canonicos em relacao a variacao total das variaveis y:\n", a.k, a.eig,
                   fit.total);
  if (!detailed) return;
  RedundancyRows(fp, "\nAutovetores nao-canonicos (espaco definido pelas variaveis yRes = y-yP): \n", fit.p, a.k,
                 a.V.get());
  RedundancyRows(fp, "\nEscores de unidades amostrais (espaco definido pelas variaveis yRes = y-yP): \n", fit.n, a.k,
                 a.scores.get());
}

// The principal components of Y; `detailed` adds the covariance matrix.
void WritePrincipalComponents(std::FILE* fp, const RedundancyFit& fit, bool detailed) {
  const CovarianceAxes& a = fit.pca;
  std::fprintf(fp, "\nAnalise de Componentes Principais com a matriz Y (ordenacao nao-canonica)\n");
  if (detailed) {
    RedundancyRows(fp, "Matriz de covariancias: \n", fit.p, fit.p, a.cov.get());
  }
  RedundancyValues(fp, "\nAutovalores (espaco definido pelas variaveis y): \n", a.k, a.eig);
  RedundancyValues(fp, "\nProporcao dos eixos em relacao aa variacao total das variaveis y:\n", a.k, a.eig, fit.total);
  RedundancyRows(fp, "\nAutovetores (espaco definido pelas variaveis y): \n", fit.p, a.k, a.V.get());
  RedundancyRows(fp, "\nEscores de unidades amostrais (espaco definido pelas variaveis y): \n", fit.n, fit.p,
                 a.scores.get());
}

// The report of the analysis after the data.
void WriteAnalysis(std::FILE* fp, const RedundancyFit& fit, bool detailed) {
  const int n = fit.n, p = fit.p, q = fit.q;
  std::fprintf(fp, "\n");
  if (detailed) {
    RedundancyRows(fp, "\nMatriz xTx:\n", q, q, fit.XtX.get());
    RedundancyRows(fp, "\n\nMatriz xTy:\n", q, p, fit.XtY.get());
  }
  if (!fit.solved) {
    if (fit.tooLarge)
      std::fprintf(fp, "\nValores grandes demais (covariancias nao finitas): resultados nao computaveis.\n");
    else
      std::fprintf(fp, "\nSistema singular (xTx nao inversivel): resultados nao computaveis.\n");
    return;
  }
  if (detailed) {
    RedundancyRows(fp, "\nMatriz S inversa:\n", q, q, fit.XtXinv.get());
    RedundancyRows(fp, "\nMatriz com os coeficientes de regressao:\n", q, p, fit.B.get());
    RedundancyRows(fp, "\nMatriz com y preditos:\n", n, p, fit.Yhat.get());
    RedundancyRows(fp, "\nMatriz de covariancias (espaco definido pelas variaveis x): \n", p, p,
                   fit.canonical.cov.get());
  }
  WriteCanonicalAxes(fp, fit);
  WriteAxisCorrelations(fp, fit);
  std::fprintf(fp, "\n");
  RedundancyVariables(fp, "\nCorrelacao entre variaveis em X e os eixos de ordenacao canonica:\n", q, fit.canonical.k,
                      fit.corrXG.get());
  // Biplot scores: r(X_j, F_c) times the root of the axis's share of the
  // total variance.
  const int k = fit.canonical.k;
  OwnedVector<double> share(k);
  for (int c = 0; c < k; ++c) share[c] = std::sqrt(fit.canonical.eig[c] / fit.total);
  RedundancyVariables(fp, "\nEscores de variaveis em X para biplots:\n", q, k, fit.corrXF.get(), share);
  WriteResidualAxes(fp, fit, detailed);
  WritePrincipalComponents(fp, fit, detailed);
}

// One round; false when the data could not be had (the next round follows).
bool Round() {
  const std::string name = AskDataFileName();
  std::optional<InputStream> data = OpenInputFile(name);
  if (!data) return false;
  // The round's text is appended to the old report only when it is complete:
  // a round that ends early (a bad data file) or fails to write leaves the
  // old report whole; a report that cannot be opened is code 4.
  SafeFileWriter report(kReportName, SafeFileWriter::kAppend);
  std::FILE* fp = report.fp();
  std::printf("Apresentar resultados resumidos(r) ou detalhados(d)? ");
  FlushConsole();
  const bool detailed = ScanChar(StandardInput(), "r d", "keyboard") == 'd';
  std::fprintf(fp, "=============================================================\n");
  std::fprintf(fp, "Analise de Redundancia (RDA)\n");
  std::fprintf(fp, "cf. Varnost & Varnost 1998, p.579-594.\n");

  RdaData d;
  if (const std::optional<int> code = RecoveryCodeOf([&] { ReadData(*data, fp, name, d); })) {
    if (*code != kRecoverEndOfFile) throw RecoveryError(*code);
    return false;
  }
  data.reset();

  RedundancyFit fit;
  FitRedundancy(d.n, d.p, d.q, d.Y.get(), d.X.get(), fit, true);
  WriteAnalysis(fp, fit, detailed);
  std::fprintf(fp, "\n\n\n");
  report.Commit();
  std::printf("\nExaminar resultados no arquivo prinda.txt.\n\n");
  return true;
}

}  // namespace

int rda() {
  for (;;) {
    if (!Round()) continue;
    std::printf("Executar nova analise(n) ou sair(s)? ");
    FlushConsole();
    if (ScanChar(StandardInput(), "n s", "keyboard") == 's') return 1;
  }
}
