# Reference values of the phylogenetic block and of the statistics and
# diversity sections of the functional analysis, for
# tests/functional/phylogenetic_block_test.cpp, tests/e2e/functional_report_test.cpp
# and tests/e2e/functional_analysis_test.cpp (the golden reports' new sections).
#
# 1. Principal coordinates of a 2-OTU phylogeny: cmdscale of sqrt(1 - s)
#    (similarities) or of d (distances).
# 2. The example data set (examples/) with its phylogeny (cophenetic
#    distances / Dmax, dissimilarities), types = taxa = species, fuzzy
#    belonging, W as it is, Euclidean distances between communities, Mantel
#    correlations: Q, P, DP, Rp, D, Rf, FR, PR and the observed statistics.
#    Rao's Q by ade4::divc with sqrt(2 d): d = sqrt(1 - S) for the traits
#    (square-root option on, its default), d = Sf for the phylogeny (option
#    off); R = 1 / (1 - Q). DE: E centred, columns to unit sum of squares,
#    Euclidean. T from unit-summed rows over present trait values, columns to
#    unit length. Partials by vegan::mantel.partial; second order from the
#    inverse correlation matrix.
# Run from the repository root:
#   Rscript tests/reference/functional_phylogeny.R > tests/reference/functional_phylogeny.out
suppressMessages({library(cluster); library(vegan); library(ade4)})

cat("PCoA of Sf = ((1, .5), (.5, 1)) as similarities\n")
Sf2 <- matrix(c(1, .5, .5, 1), 2)
p <- cmdscale(as.dist(sqrt(1 - Sf2)), k = 1, eig = TRUE)
cat(sprintf("  scores %.6f %.6f  eig %.6f\n", p$points[1, 1], p$points[2, 1], p$eig[1]))
cat("PCoA of Sf = ((0, .5), (.5, 0)) as distances\n")
p <- cmdscale(as.dist(matrix(c(0, .5, .5, 0), 2)), k = 1, eig = TRUE)
cat(sprintf("  scores %.6f %.6f  eig %.6f\n", p$points[1, 1], p$points[2, 1], p$eig[1]))
cat("PCoA of 3 OTUs, similarities ((1,.8,.2),(.8,1,.3),(.2,.3,1))\n")
S3 <- matrix(c(1, .8, .2, .8, 1, .3, .2, .3, 1), 3)
p <- cmdscale(as.dist(sqrt(1 - S3)), k = 2, eig = TRUE)
cat("  |scores| axis 1:", sprintf("%.6f", abs(p$points[, 1])), "\n")
cat("  |scores| axis 2:", sprintf("%.6f", abs(p$points[, 2])), "\n")
cat("  eig:", sprintf("%.6f", p$eig[1:2]), "\n")
cat("Rao of 2 OTUs, abundances 1 and 3, s = 0.4: 1-S, sqrt(1-S)\n")
x <- data.frame(c(1, 3))
cat(sprintf("  %.10g %.10g\n", divc(x, as.dist(sqrt(2 * matrix(c(0, .6, .6, 0), 2))))[1, 1],
            divc(x, as.dist(sqrt(2 * sqrt(matrix(c(0, .6, .6, 0), 2)))))[1, 1]))

cat("Rao of 3 OTUs, abundances 1 1 2, similarities S3: 1-S, sqrt(1-S)\n")
x <- data.frame(c(1, 1, 2))
cat(sprintf("  %.10g %.10g\n", divc(x, as.dist(sqrt(2 * (1 - S3))))[1, 1], divc(x, as.dist(sqrt(2 * sqrt(1 - S3))))[1, 1]))
cat("Fuzzy belonging of the 3 OTUs to taxa 1 1 2 (similarities S3)\n")
U3 <- cbind(rowMeans(S3[, 1:2]), S3[, 3]); U3 <- U3 / rowSums(U3)
write.table(round(U3, 6), row.names = FALSE, col.names = FALSE)

ex <- "examples/"
B <- as.matrix(read.table(paste0(ex, "grassland_B.txt"), nrows = 12))
W <- t(as.matrix(read.table(paste0(ex, "grassland_W.txt"), nrows = 12)))  # plots by species
E <- as.matrix(read.table(paste0(ex, "grassland_E.txt"), nrows = 8))
F <- as.matrix(read.table(paste0(ex, "grassland_F.txt"), nrows = 12))
B[B == -999] <- NA
Sf <- F / max(F)
d <- data.frame(SLA = B[, 1], Height = B[, 2], GrowthForm = factor(B[, 3]), Clonality = B[, 4],
                Flowering = rank(B[, 5], na.last = "keep"))
S <- 1 - as.matrix(daisy(d, metric = "gower", type = list(symm = "Clonality")))
belonging <- function(S, types) {
  U <- sapply(sort(unique(types)), function(t) rowMeans(S[, types == t, drop = FALSE]))
  U / rowSums(U)
}
show <- function(title, m) { cat(title, "\n"); write.table(round(m, 6), row.names = FALSE, col.names = FALSE) }
rao <- function(dd) suppressWarnings(divc(as.data.frame(t(W)), as.dist(sqrt(2 * dd))))[, 1]
lowtri <- function(d) as.matrix(d)[lower.tri(as.matrix(d))]
mantel_r <- function(a, b) unname(suppressMessages(mantel(a, b, permutations = 0))$statistic)
pmantel <- function(x, y, z) unname(suppressMessages(mantel.partial(x, y, z, permutations = 0))$statistic)
second_order <- function(a, b, c, d) {
  R <- cor(cbind(lowtri(a), lowtri(b), lowtri(c), lowtri(d)))
  P <- solve(R)
  -P[1, 2] / sqrt(P[1, 1] * P[2, 2])
}

pc <- cmdscale(as.dist(Sf), k = 11, eig = TRUE)
cat("PCoA of the example phylogeny: eigenvalues\n")
cat(sprintf("%.6f", pc$eig), "\n")
show("|PCoA scores| of the example phylogeny, first two axes", abs(pc$points[, 1:2]))

U <- belonging(S, 1:12)
Q <- belonging(1 - Sf, 1:12)
show("Q", Q)
P <- W %*% Q
show("P", P)
DP <- as.matrix(dist(P))
show("DP", DP)
Dgs <- 1 - rowSums((W / rowSums(W))^2)
Rf <- rao(sqrt(1 - S))
Rp <- rao(Sf)
show("D", t(Dgs))
show("Rf", t(Rf))
show("FR", t(Dgs - Rf))
show("Rp", t(Rp))
show("PR", t(Dgs - Rp))
Rp_sqrt <- rao(sqrt(Sf))
show("Rp with square-rooted dissimilarities", t(Rp_sqrt))

Bz <- B; Bz[is.na(Bz)] <- 0
W1 <- W / rowSums(W)
Tn <- W1 %*% Bz; Tn <- sweep(Tn, 2, sqrt(colSums(Tn^2)), "/")
Ec <- scale(E, scale = FALSE); Ec <- sweep(Ec, 2, sqrt(colSums(Ec^2)), "/")
DE <- dist(Ec); DT <- dist(Tn); X <- W %*% U; DX <- dist(X); DPd <- dist(P)
R <- 1 / (1 - rao(sqrt(1 - S))); Rfe <- 1 / (1 - Rp)
DR <- dist(R); DRf <- dist(Rfe)
v <- list(
  TE = mantel_r(DT, DE), XE = mantel_r(DX, DE), XE.T = pmantel(DX, DE, DT), RE = mantel_r(DR, DE),
  XE.TR = second_order(DX, DE, DT, DR),
  BF = -mantel_r(as.dist(S), as.dist(Sf)), PE = mantel_r(DPd, DE), PT = mantel_r(DPd, DT),
  PX = mantel_r(DPd, DX), PX.T = pmantel(DPd, DX, DT), TE.P = pmantel(DT, DE, DPd),
  XE.P = pmantel(DX, DE, DPd), XE.TP = second_order(DX, DE, DT, DPd), PE.T = pmantel(DPd, DE, DT),
  PE.X = pmantel(DPd, DE, DX), FE = mantel_r(DRf, DE))
cat("Observed statistics, examples with phylogeny, Mantel, Euclidean\n")
for (nm in names(v)) cat(sprintf("  %-6s %.10g\n", nm, v[[nm]]))

# The same data without the phylogeny, as the golden report
# golden_examples_forms.txt runs it: types by growth form, fuzzy, Height left
# out, W standardised, RV coefficients (partials: residuals of the regression
# on principal components of the control, k = min(axes kept, floor((n - 2) / 2))).
d4 <- d[, c("SLA", "GrowthForm", "Clonality", "Flowering")]
S4 <- 1 - as.matrix(daisy(d4, metric = "gower", type = list(symm = "Clonality")))
form <- B[, 3]
X4 <- W1 %*% belonging(S4, form)
B4 <- Bz[, c(1, 3, 4, 5)]
T4 <- W1 %*% B4; T4 <- sweep(T4, 2, sqrt(colSums(T4^2)), "/")
R4 <- matrix(1 / (1 - rao(sqrt(1 - S4))))
rv <- function(A, B) {
  A <- scale(A, scale = FALSE); B <- scale(B, scale = FALSE)
  sum(crossprod(A, B)^2) / sqrt(sum(crossprod(A)^2) * sum(crossprod(B)^2))
}
residuals_pc <- function(A, C) {
  pca <- prcomp(C, scale. = TRUE)
  ev <- pca$sdev^2
  kept <- sum(ev > 1e-8 * sum(ev[ev > 0]))
  k <- min(kept, floor((nrow(A) - 2) / 2))
  S <- pca$x[, 1:k, drop = FALSE]
  apply(A, 2, function(a) residuals(lm(a ~ S)))
}
prv <- function(A, B, C) rv(residuals_pc(A, C), residuals_pc(B, C))
v4 <- list(TE = rv(T4, Ec), XE = rv(X4, Ec), XE.T = prv(X4, Ec, T4), RE = rv(R4, Ec),
           XE.TR = prv(X4, Ec, cbind(T4, R4)),
           RV.check = RV.rtest(data.frame(T4, row.names = NULL), data.frame(Ec, row.names = NULL), nrepet = 0))
cat("Observed statistics, examples, growth form, without Height, W standardised, RV\n")
for (nm in names(v4)) cat(sprintf("  %-8s %.10g\n", nm, v4[[nm]]))
Dgs4 <- 1 - rowSums(W1^2)
Rf4 <- rao(sqrt(1 - S4))
show("D, W standardised", t(Dgs4))
show("Rf without Height", t(Rf4))
show("FR without Height", t(Dgs4 - Rf4))

# ro(BF) with the RV coefficient and with Procrustes: B (columns to unit
# length over the present values) against the principal coordinates of the
# example phylogeny (all axes of cmdscale); with the missing Height cell
# centred over the present cells and contributing nothing.
centre <- function(M) { M <- sweep(M, 2, colMeans(M, na.rm = TRUE), "-"); M[is.na(M)] <- 0; M }
rv_def <- function(A, B) {
  A <- centre(A); B <- centre(B)
  sum(crossprod(A, B)^2) / sqrt(sum(crossprod(A)^2) * sum(crossprod(B)^2))
}
procrustes_def <- function(A, B) {
  n <- nrow(A); A <- centre(A); B <- centre(B)
  A <- A / sqrt(sum(A^2) / (n - 1)); B <- B / sqrt(sum(B^2) / (n - 1))
  sum(svd(crossprod(A, B) / (n - 1))$d)
}
Bn <- sweep(B, 2, sqrt(colSums(B^2, na.rm = TRUE)), "/")
cat("ro(BF) of the example phylogeny, RV and Procrustes\n")
cat(sprintf("  RV     %.10g\n  PROC   %.10g\n", rv_def(Bn, pc$points), procrustes_def(Bn, pc$points)))
cat("r(TE) of the example data, all traits, RV and Procrustes\n")
cat(sprintf("  RV     %.10g\n  PROC   %.10g\n", rv_def(Tn, Ec), procrustes_def(Tn, Ec)))
