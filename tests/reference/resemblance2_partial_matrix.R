# Reference values for tests/resemblance/partial_matrix_correlation_test.cpp
# (R 4.2, ade4, vegan): residuals of A and B on the leading principal
# components of the pooled controls C (prcomp on correlations), k = the number
# of components above 1e-6 percent of the variance, at most floor((n - 2) / f);
# then RV (ade4) and the Procrustes correlation (vegan's protest t0). A
# missing cell of A: that column is fitted on its present rows (na.exclude)
# and its missing residual is 0 after centring.
# Run: Rscript resemblance2_partial_matrix.R > resemblance2_partial_matrix.out
suppressMessages({library(ade4); library(vegan)})
options(digits = 10)
A <- cbind(c(3, 1, 4, 1, 5, 9, 2, 6), c(5, 3, 5, 8, 9, 7, 9, 3))
B <- cbind(c(2, 7, 1, 8, 2, 8, 1, 8), c(2, 8, 4, 5, 9, 0, 4, 5), c(1, 4, 1, 4, 2, 1, 3, 5))
C <- cbind(1:8, c(2, 1, 2, 1, 2, 1, 2, 1), c(0, 0, 1, 1, 0, 0, 1, 1))
n <- nrow(A)
pc <- prcomp(C, scale. = TRUE)
lambda <- pc$sdev^2
axes <- sum(100 * lambda / sum(lambda[lambda > 0]) > 1e-6)
resid_on <- function(Y, k) {
  if (k == 0) return(scale(Y, scale = FALSE))
  S <- pc$x[, 1:k, drop = FALSE]
  apply(Y, 2, function(y) { r <- resid(lm(y ~ S, na.action = na.exclude)); r[is.na(r)] <- 0; r })
}
coefs <- function(RA, RB) c(RV.rtest(as.data.frame(RA), as.data.frame(RB), 0), protest(RA, RB, permutations = 0)$t0)
cat("f, k, RV, Procrustes\n")
for (f in c(2, 3, 6, 7)) {
  k <- min(axes, floor((n - 2) / f))
  print(c(f, k, coefs(resid_on(A, k), resid_on(B, k))))
}
cat("A[4,2] missing, f = 3: k, RV, Procrustes\n")
Am <- A; Am[4, 2] <- NA
k <- min(axes, floor((n - 2) / 3))
print(c(k, coefs(resid_on(Am, k), resid_on(B, k))))
cat("control C[,1:2] only (selection 1, 1, 0), f = 2: k, RV, Procrustes\n")
pc <- prcomp(C[, 1:2], scale. = TRUE); lambda <- pc$sdev^2
k <- min(sum(100 * lambda / sum(lambda[lambda > 0]) > 1e-6), floor((n - 2) / 2))
print(c(k, coefs(resid_on(A, k), resid_on(B, k))))
