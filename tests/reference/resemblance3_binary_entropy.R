# Reference values for tests/resemblance/binary_test.cpp, entropy_tables_test.cpp
# and contingency_test.cpp (R 4.2 with ade4 and vegan).
# Binary coefficients: ade4::dist.binary returns sqrt(1 - S), so S = 1 - D^2.
# Entropies: vegan::renyi of a one-row table; the two-way quantities from
# their definitions and from chisq.test.
# Run: Rscript resemblance3_binary_entropy.R > resemblance3_binary_entropy.out
suppressMessages({library(ade4); library(vegan)})
options(digits = 10)
S <- function(df, m) 1 - as.numeric(dist.binary(df, method = m))^2
xy <- data.frame(rbind(c(1,1,1,0,0,1), c(1,0,1,1,0,0)))
cat("Jaccard, SimpleMatching, Sorensen, Ochiai, SokalMichener(Russel-Rao) of x, y\n")
print(c(S(xy, 1), S(xy, 2), S(xy, 5), S(xy, 7), S(xy, 10)))
uv <- data.frame(rbind(c(1,1,0,0), c(1,0,1,0)))
cat("the same of (1,1,0,0), (1,0,1,0)\n")
print(c(S(uv, 1), S(uv, 2), S(uv, 5), S(uv, 7), S(uv, 10)))
cat("MeanSquareContingency = cor^2 of (1,1,1,0,0,0), (1,1,0,0,0,1); of x, y\n")
print(c(cor(c(1,1,1,0,0,0), c(1,1,0,0,0,1))^2, cor(unlist(xy[1,]), unlist(xy[2,]))^2))

cat("renyi of (1,1,2), orders 0.5, 1, 1.5, 2\n")
print(as.numeric(renyi(matrix(c(1,1,2), 1), scales = c(0.5, 1, 1.5, 2), hill = FALSE)))

# Entropies of a two-way table from the definitions.
H <- function(p, a) { p <- p[p > 0]; if (a == 1) -sum(p * log(p)) else log(sum(p^a)) / (1 - a) }
tab <- function(T, a) {
  P <- T / sum(T); hj <- H(P, a); hr <- H(rowSums(P), a); hc <- H(colSums(P), a)
  I <- hr + hc - hj; d <- 1 - I / hj
  c(Hj = hj, Hr = hr, Hc = hc, I = I, d = d, coh = sqrt(1 - d^2))
}
ME <- function(T, a) {
  P <- T / sum(T); E <- outer(rowSums(P), colSums(P)); k <- P > 0
  if (a == 1) sum(P[k] * log(P[k] / E[k])) else log(sum(P[k]^a / E[k]^(a - 1))) / (a - 1)
}
a <- c(1,1,2,2,3,1,2,3,3,1); b <- c(1,2,2,2,1,1,2,1,1,2)
T <- table(factor(a, levels = c(1,2,3)), factor(b, levels = c(1,2)))
cat("table of a, b\n"); print(unclass(T))
cat("chi-square, G (MDIS), MutualEntropy order 2 and order 1\n")
G <- 2 * sum(T[T > 0] * log(T[T > 0] / (outer(rowSums(T), colSums(T))[T > 0] / sum(T))))
print(c(suppressWarnings(chisq.test(T, correct = FALSE)$statistic), G, ME(T, 2), ME(T, 1)))
cat("Hj, Hr, Hc, I, d, coh at order 1 and at order 2\n")
print(tab(T, 1)); print(tab(T, 2))
cat("the same at order 0.5\n"); print(tab(T, 0.5))
cat("diag(2,2): chi-square, MDIS, order-1 quantities\n")
D <- diag(c(2, 2))
print(c(suppressWarnings(chisq.test(D, correct = FALSE)$statistic), 2 * sum(D) * ME(D, 1)))
print(tab(D, 1))
# A state met only opposite a missing value: its row is empty and chisq.test
# on the table without it gives the statistic.
cat("chi-square of ((2,2),(0,3),(3,0)) without an empty row (5 (0,0))\n")
print(suppressWarnings(chisq.test(rbind(c(2,2), c(0,3), c(3,0)), correct = FALSE)$statistic))
# Golden-text fixture: rows (3,1,3,2) and (1,1,2,2).
cat("chi-square of (3,1,3,2) x (1,1,2,2)\n")
print(suppressWarnings(chisq.test(table(c(3,1,3,2), c(1,1,2,2)), correct = FALSE)$statistic))
cat("the a, b table at order 1.5\n"); print(tab(T, 1.5))

# Three-way table of a, b and c3 (layers a, rows b, columns c3).
c3 <- c(1,1,2,1,2,2,1,1,2,2)
C <- table(a, b, c3)
P <- C / sum(C)
pos <- P > 0
AB <- apply(C, c(1, 2), sum); AC <- apply(C, c(1, 3), sum); BC <- apply(C, c(2, 3), sum)
A <- apply(C, 1, sum); B <- apply(C, 2, sum); Cc <- apply(C, 3, sum)
E <- array(0, dim(C)); Ind <- array(0, dim(C))
for (i in 1:3) for (j in 1:2) for (k in 1:2) {
  E[i, j, k] <- AB[i, j] * AC[i, k] * BC[j, k] / (A[i] * B[j] * Cc[k])
  Ind[i, j, k] <- (A[i] / sum(C)) * (B[j] / sum(C)) * (Cc[k] / sum(C))
}
div <- function(Q, a) if (a == 1) sum(P[pos] * log(P[pos] / Q[pos])) else log(sum(P[pos]^a / Q[pos]^(a - 1))) / (a - 1)
cat("MutualEntropy3D orders 1, 2, 0.5; ThreeWayInteraction orders 1, 2\n")
print(c(div(E, 1), div(E, 2), div(E, 0.5), div(Ind, 1), div(Ind, 2)))
cat("ThreeWayInteraction order 1 = H(a) + H(b) + H(c) - H(abc)\n")
print(H(A / sum(C), 1) + H(B / sum(C), 1) + H(Cc / sum(C), 1) - H(P, 1))
