# Observed Procrustes and RV statistics of the further single-statistic tests
# (tests/functional/further_single_tests_test.cpp) on the 4 x 6 fixture of
# functional_single_tests.py: vegan's protest (symmetric Procrustes
# correlation) and ade4's RV.rtest, the residual forms through lm.
# Run: Rscript tests/reference/functional_further_tests.R
suppressMessages({library(vegan); library(ade4)})
W <- matrix(c(1,0,2,0,3,1, 0,3,1,0,2,0, 2,1,0,1,0,0, 0,0,1,2,1,3), 4, byrow = TRUE)
B <- matrix(c(1.0,0.5,2.0, 0.2,1.5,1.0, 0.7,0.1,0.4, 1.3,0.9,0.0, 0.4,0.6,1.1, 0.9,1.2,0.3), 6, byrow = TRUE)
U <- matrix(c(1,0,0, 0.5,0.5,0, 0,1,0, 0,0.3,0.7, 0,0,1, 0.2,0.2,0.6), 6, byrow = TRUE)
E <- matrix(c(0.5,0.5, 0.9,0.2, 0.1,0.1, 0.6,1.0), 4, byrow = TRUE)
sel <- c(1, 3)
Tm <- W %*% B[, sel]
Tn <- sweep(Tm, 2, sqrt(colSums(Tm^2)), "/")
X <- W %*% U
s <- c(0.8, 0.3, 0.5, 0.1, 0.6, 0.4, 0.7, 0.2, 0.5, 0.9, 0.3, 0.6, 0.2, 0.4, 0.7)
S <- diag(6); S[lower.tri(S)] <- 0
k <- 1
for (i in 1:5) for (j in (i + 1):6) { S[i, j] <- S[j, i] <- s[k]; k <- k + 1 }
Q <- sapply(1:4, function(i) divc(data.frame(W[i, ]), as.dist(sqrt(2 * sqrt(1 - S))))[1, 1])
pro <- function(a, b) protest(a, b, permutations = 0)$t0
rv <- function(a, b) RV.rtest(data.frame(a), data.frame(b), nrepet = 9)$obs
R <- 1 / (1 - Q)
cat(sprintf("Procrustes TE %.10f XE %.10f XT %.10f\n", pro(E, Tn), pro(E, X), pro(X, Tn)))
cat(sprintf("RV TE %.10f XE %.10f XT %.10f\n", rv(E, Tn), rv(E, X), rv(X, Tn)))
cat(sprintf("one column (R as equivalent numbers): Procrustes RE %.10f |r| %.10f; RV RE %.10f\n",
            pro(E, R), abs(cor(R, E[, 1])), rv(E, R)))
cat(sprintf("Rao Q %s\n", paste(sprintf("%.10f", Q), collapse = " ")))
# Six communities (the four above and two more), trait 1 only: the residual
# forms keep degrees of freedom.
W6 <- rbind(W, c(1,1,0,0,2,1), c(0,2,0,3,0,1))
E6 <- rbind(E, c(0.3,0.8), c(0.7,0.4))
T6 <- W6 %*% B[, 1, drop = FALSE]
T6 <- T6 / sqrt(sum(T6^2))
X6 <- W6 %*% U
Q6 <- sapply(1:6, function(i) divc(data.frame(W6[i, ]), as.dist(sqrt(2 * sqrt(1 - S))))[1, 1])
Eres <- residuals(lm(E6 ~ T6)); Xres <- residuals(lm(X6 ~ T6))
Eres2 <- residuals(lm(E6 ~ T6 + Q6)); Xres2 <- residuals(lm(X6 ~ T6 + Q6))
cat(sprintf("six communities: TE %.10f XE %.10f XE.T %.10f RE %.10f XE.TR %.10f\n",
            pro(E6, T6), pro(E6, X6), pro(Eres, Xres), pro(E6, Q6), pro(Eres2, Xres2)))
