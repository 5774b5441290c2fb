# Reference values of the community resemblance procedures and the exports'
# fixture (tests/functional/community_resemblance_procedures_test.cpp).
# Run: Rscript tests/reference/functional_resemblance_procedures.R
suppressMessages({library(vegan); library(cluster)})
p <- function(name, x) cat(name, "=", sprintf("%.9g", x), "\n")
# Hierarchy tables, types as rows, 3 communities; onsta = (2, 3).
Y1 <- rbind(c(1, 0, 2), c(0, 3, 1), c(4, 1, 0))
Y2 <- rbind(c(1, 3, 2), c(4, 1, 0))
# Resemblance, fuzzy 0, monothetic, option 6: level L = dist(table_L)^2 / d1[L].
R1 <- as.matrix(dist(t(Y1)))^2 / 1
R2 <- as.matrix(dist(t(Y2)))^2 / 3
p("level1", R1[upper.tri(R1)])
p("level2", R2[upper.tri(R2)])
p("partial1", (R1 - R2)[upper.tri(R1)])
p("global", R1[upper.tri(R1)])
# ResemblanceCst on level 1: option 4 and option 6.
C4 <- tcrossprod(Y1 - rowMeans(Y1))
p("cst4", C4[upper.tri(C4, diag = TRUE)])
D6 <- as.matrix(dist(Y1))
p("cst6_saved", (D6^2)[upper.tri(D6, diag = TRUE)])
p("cst6_reported", D6[lower.tri(D6)])
# ResemblanceNonHier option 10 on the file's first table (communities as rows).
X <- t(Y1)
D10 <- as.matrix(dist(decostand(X, "normalize")))
p("nonhier10", D10[upper.tri(D10, diag = TRUE)])
# EnvRese.
E <- rbind(c(1, 0), c(2, 1), c(4, 1))
p("env_euclid", as.matrix(dist(E))[upper.tri(diag(3))])
Em <- E; Em[2, 2] <- NA
# A -999: the sum over the variables present in both, not rescaled as dist does.
em <- sapply(list(c(1, 2), c(1, 3), c(2, 3)), function(ij) sqrt(sum((Em[ij[1], ] - Em[ij[2], ])^2, na.rm = TRUE)))
p("env_missing", em)
# M is 1 - the Gower similarity, the Gower dissimilarity daisy gives.
p("env_gower", as.matrix(daisy(E, "gower"))[upper.tri(diag(3))])
E6 <- decostand(scale(E, scale = FALSE), "normalize", MARGIN = 2)
p("env_tr6", as.matrix(dist(E6))[upper.tri(diag(3))])
# Handler test on tests/fixtures/session_files/coded.txt: W (OTUs by 4
# communities, one missing value), the plain composition's table compared by
# option 6 of ResemblanceNonHier: Euclidean distance over the OTUs present in
# both communities (not squared).
W <- rbind(c(1, 0, 2.5, 0), c(0, 3, 0, NA), c(4, 0, 0, 1), c(0, 0, 7, 0), c(2, 0, 0, 0.5))
X <- t(W)
pairs <- combn(4, 2)
p("coded_nonhier6", apply(pairs, 2, function(ij) sqrt(sum((X[ij[1], ] - X[ij[2], ])^2, na.rm = TRUE))))
# Scaling-up by trait averages on fixture F with E[2, 2] missing: DE skips the
# missing value (Euclidean distance over the variables present in both), and
# ro(TE) is the Mantel correlation of that DE with DT (fixture_f.hpp kDT).
DEm <- c(1, sqrt(10), 2)
DT <- c(0.234656, 0.791747, 0.611389)
p("fixtureF_rTE_missing_e", cor(DEm, DT))
