# Reference values for tests/resemblance/rv_procrustes_test.cpp (R 4.2, ade4,
# vegan): RV.rtest with no permutation (it then returns the observed RV),
# protest's t0 (the symmetric Procrustes correlation), the fitted configuration of procrustes() moved to the centroid
# of X, and RV with a missing cell as ||X'Y||^2 / (||X'X|| ||Y'Y||) of the
# configurations centred over present cells with the missing cell set to 0.
# Run: Rscript resemblance2_rv_procrustes.R > resemblance2_rv_procrustes.out
suppressMessages({library(ade4); library(vegan)})
options(digits = 10)
X <- cbind(1:6, c(2, 1, 4, 3, 6, 5), c(0, 1, 0, 1, 0, 1))
Y <- cbind(c(1.1, 2.3, 2.9, 4.2, 5.1, 5.8), c(0.5, 1.5, 1, 2.5, 2, 3))
cat("RV(X,Y), RV(Y,X), protest(X,Y)$t0, protest(Y,X)$t0\n")
print(c(RV.rtest(as.data.frame(X), as.data.frame(Y), 0), RV.rtest(as.data.frame(Y), as.data.frame(X), 0),
        protest(X, Y, permutations = 0)$t0, protest(Y, X, permutations = 0)$t0))
cat("one column each: (1,2,3) vs (1,3,2): RV, Procrustes\n")
a <- cbind(c(1, 2, 3)); b <- cbind(c(1, 3, 2))
print(c(RV.rtest(as.data.frame(a), as.data.frame(b), 0), protest(a, b, permutations = 0)$t0))
rvfrob <- function(X, Y) {
  cen <- function(M) { M <- sweep(M, 2, colMeans(M, na.rm = TRUE)); M[is.na(M)] <- 0; M }
  X <- cen(X); Y <- cen(Y)
  sum((t(X) %*% Y)^2) / (sqrt(sum((t(X) %*% X)^2)) * sqrt(sum((t(Y) %*% Y)^2)))
}
cat("RV with X[2,1] missing\n"); Xm <- X; Xm[2, 1] <- NA; print(rvfrob(Xm, Y))
cat("Procrustes with X[2,1] missing: sum of singular values of scaled centred X'Y/(n-1)\n")
cen <- function(M) { M <- sweep(M, 2, colMeans(M, na.rm = TRUE)); M[is.na(M)] <- 0; M / sqrt(sum(M^2) / (nrow(M) - 1)) }
print(sum(svd(t(cen(Xm)) %*% cen(Y) / 5)$d))
# The fit of Y2 (two columns of X plus noise) onto the first two columns of X.
X2 <- X[, 1:2]; Y2 <- cbind(c(2, 1.5, 4.5, 3, 5, 6.5), c(1, 2, 2.5, 3.5, 6, 5))
pr <- procrustes(X2, Y2, scale = TRUE)
Z <- sweep(pr$Yrot, 2, colMeans(X2), "+")
cat("fit of Y2 onto X2: Z by rows\n"); print(t(Z))
cat("ssq per column (centred X2 minus the centred fit)\n"); print(colSums((scale(X2, scale = FALSE) - pr$Yrot)^2))
cat("2 (1 - sqrt(1 - sum (X2 - Z)^2 / sum X2^2))\n"); print(2 * (1 - sqrt(1 - sum((X2 - Z)^2) / sum(X2^2))))
