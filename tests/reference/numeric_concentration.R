# Reference values of the analysis of concentration (numeric/concentration.hpp):
# correspondence analysis by ade4::dudi.coa (eigenvalues, row scores l1,
# column scores c1) and chisq.test for the chi-square statistic.
# Run: Rscript numeric_concentration.R > numeric_concentration.out
suppressPackageStartupMessages(library(ade4))
options(digits = 10)
show <- function(label, tab) {
  ca <- dudi.coa(as.data.frame(tab), scannf = FALSE, nf = min(dim(tab)) - 1)
  cat(label, "\n")
  cat("  eig", ca$eig, "\n")
  cat("  chi-square", suppressWarnings(chisq.test(tab, correct = FALSE))$statistic,
      "N", sum(tab), "\n")
  for (k in seq_len(ncol(ca$l1))) cat("  row scores axis", k, ca$l1[, k], "\n")
  for (k in seq_len(ncol(ca$c1))) cat("  column scores axis", k, ca$c1[, k], "\n")
}
show("2 x 2", matrix(c(2, 1, 1, 2), 2, byrow = TRUE))
t3 <- matrix(c(10, 2, 3, 1, 8, 2, 2, 2, 9), 3, byrow = TRUE)
show("3 x 3", t3)
show("3 x 3 with an empty fourth row", rbind(t3, 0))
show("3 x 4 with an empty third column", cbind(t3[, 1:2], 0, t3[, 3]))
