# Observed statistics of the single-statistic permutation tests on the
# 4-community x 6-OTU fixture of functional_single_tests.py (R, vegan).
# Run: Rscript functional_single_tests.R > functional_single_tests_R.out
suppressMessages(library(vegan))
options(digits = 10)
W <- matrix(c(1, 0, 2, 0, 3, 1, 0, 3, 1, 0, 2, 0, 2, 1, 0, 1, 0, 0, 0, 0, 1, 2, 1, 3), 4, byrow = TRUE)
B <- matrix(c(1.0, 0.5, 2.0, 0.2, 1.5, 1.0, 0.7, 0.1, 0.4, 1.3, 0.9, 0.0, 0.4, 0.6, 1.1, 0.9, 1.2, 0.3), 6,
            byrow = TRUE)
U <- matrix(c(1, 0, 0, 0.5, 0.5, 0, 0, 1, 0, 0, 0.3, 0.7, 0, 0, 1, 0.2, 0.2, 0.6), 6, byrow = TRUE)
E <- matrix(c(0.5, 0.5, 0.9, 0.2, 0.1, 0.1, 0.6, 1.0), 4, byrow = TRUE)
tri <- function(v, n) { m <- matrix(0, n, n); m[lower.tri(m)] <- v; as.dist(m) }
# upper triangles row by row = lower triangle of the transpose, column by column
DP <- tri(c(0.3, 0.8, 0.5, 0.6, 0.2, 0.9), 4)
DC <- tri(c(1.0, 0.4, 0.7, 0.2, 0.9, 0.5), 4)
T <- W %*% B; T[, 2] <- 0
T <- sweep(T, 2, pmax(sqrt(colSums(T^2)), 1e-300) * (colSums(T^2) > 0) + (colSums(T^2) == 0), "/")
DT <- dist(T); DE <- dist(E); DX <- dist(W %*% U)
st <- function(m) mantel(m[[1]], m[[2]], permutations = 0)$statistic
cat("r(TE) r(PE) r(EC)\n")
print(c(mantel(DE, DT, permutations = 0)$statistic, mantel(DP, DE, permutations = 0)$statistic,
        mantel(DC, DE, permutations = 0)$statistic))
cat("r(TE.P) r(TE.C) r(XE) r(XE.T)\n")
print(c(mantel.partial(DT, DE, DP, permutations = 0)$statistic, mantel.partial(DT, DE, DC, permutations = 0)$statistic,
        mantel(DX, DE, permutations = 0)$statistic, mantel.partial(DX, DE, DT, permutations = 0)$statistic))
cat("r(PE.C) and r(TE.PC) = -P12 / sqrt(P11 P22), P the inverse of the correlation matrix of DT, DE, DP, DC\n")
P <- solve(cor(cbind(as.vector(DT), as.vector(DE), as.vector(DP), as.vector(DC))))
print(c(mantel.partial(DP, DE, DC, permutations = 0)$statistic, -P[1, 2] / sqrt(P[1, 1] * P[2, 2])))
cat("ProbMantel fixture x, y: r\n")
x <- c(1, 2, 3, 4, 3, 2, 5, 4, 1, 2); y <- c(2, 1, 4, 3, 2, 3, 6, 5, 2, 1)
print(mantel(tri(x, 5), tri(y, 5), permutations = 0)$statistic)
