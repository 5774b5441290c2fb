# Reference values of fixture K for the alpha and beta divergence and
# smoothed-composition criteria (16 to 24) in tests/traitrank/ (R with vegan,
# ade4, cluster).
# Run: Rscript traitrank_fixture_k_divergence.R > traitrank_fixture_k_divergence.out
#
# Fixture K and its routines from traitrank_fixture_k_setup.R: five
# OTUs, traits q1, b, q2 (one missing value), types (1, 1, 2, 2, 3), four
# communities, two ecosystem variables; fuzzy belonging, Euclidean distances
# between communities.
#  - R = 1 / (1 - Q), Q = sum_ij p_i p_j sqrt(1 - s_ij) (the Rao entropy with
#    root-transformed dissimilarities); ade4::divc sums p p d^2 / 2, so
#    divc with d = sqrt(2 sqrt(1 - s)) gives the same Q. A pair of OTUs
#    without a comparable trait adds nothing.
#  - Y = vegan::beals(W, type = 3) (co-occurrences weighted by abundances);
#    Z (cross products of abundances, rows of the co-occurrence matrix to unit
#    sum, with the target) written out: Z = P M, P = W / rowSums(W),
#    M = W'W / rowSums(W'W).
#  - S (dark diversity) = 0.5 sum |w_i / sum w - x_i / sum x| with X = W U,
#    U the belonging to types 1..5 (each OTU its own type).
#  - Partials: pc(a, b, c) = (a - b c) / sqrt((1 - b^2)(1 - c^2)); criterion
#    17 = pc(pc(XE, XR, ER), pc(XT, XR, TR), pc(TE, TR, ER)), checked against
#    -P12 / sqrt(P11 P22) of the inverse correlation matrix of the distance
#    vectors (X, E, T, R).
#  - RV and Procrustes: ade4::RV.rtest (centred columns) and vegan::protest;
#    the partial forms regress both sides on the first floor((4 - 2) / 2) = 1
#    principal component of the pooled control columns (correlation matrix).
source(file.path(dirname(sub("--file=", "", grep("--file=", commandArgs(FALSE), value = TRUE))), "traitrank_fixture_k_setup.R"))
rv <- function(a, b) RV.rtest(as.data.frame(a), as.data.frame(b), 0)
pt <- function(a, b) suppressWarnings(suppressMessages(protest(a, b, permutations = 0)))$t0
raoR <- function(S, sqrtOpt = TRUE) {
  D <- if (sqrtOpt) sqrt(1 - S) else 1 - S
  D[is.na(D)] <- 0  # a pair without a comparable trait adds nothing
  P <- W / rowSums(W)
  1 / (1 - sapply(1:nrow(W), function(c) sum(outer(P[c, ], P[c, ]) * D)))
}
dark <- function(X) sapply(1:nrow(W), function(c) 0.5 * sum(abs(W[c, ] / sum(W[c, ]) - X[c, ] / sum(X[c, ]))))
partialConfig <- function(A, B, controls, measure) {
  pc1 <- prcomp(controls, scale. = TRUE)$x[, 1]
  rA <- residuals(lm(A ~ pc1)); rB <- residuals(lm(B ~ pc1))
  if (measure == "rv") rv(rA, rB) else pt(rA, rB)
}

Y <- beals(W, type = 3, include = TRUE)
Yx <- beals(W, type = 3, include = FALSE)
M <- t(W) %*% W; M <- M / rowSums(M); Z <- (W / rowSums(W)) %*% M
DY <- dist(Y); DZ <- dist(Z)
cat("== Y row 1 (include), Z row 1\n")
cat(sprintf("%.6f", Y[1, ]), "\n"); cat(sprintf("%.6f", Z[1, ]), "\n")

subsets <- list("q1", "b", "q2", c("q1", "b"), c("q1", "q2"), c("b", "q2"), c("q1", "b", "q2"))
cat("== Mantel, types (1, 1, 2, 2, 3), fuzzy: subset, criteria 16 17 18 19 20 21 22 23\n")
for (s in subsets) {
  S <- gowerS(s); X <- W %*% belonging(S, types); DX <- dist(X); DT <- dist(traitAverages(s))
  R <- raoR(S); DR <- dist(R)
  rte <- mantelr(DT, DE); rxe <- mantelr(DX, DE); rxt <- mantelr(DX, DT)
  rer <- mantelr(DE, DR); rxr <- mantelr(DX, DR); rtr <- mantelr(DT, DR)
  c17 <- pcr(pcr(rxe, rxr, rer), pcr(rxt, rxr, rtr), pcr(rte, rtr, rer))
  P <- solve(cor(cbind(as.vector(DX), as.vector(DE), as.vector(DT), as.vector(DR))))
  stopifnot(abs(c17 - (-P[1, 2] / sqrt(P[1, 1] * P[2, 2]))) < 1e-12)
  rxz <- mantelr(DX, DZ); rtz <- mantelr(DT, DZ); rxy <- mantelr(DX, DY); rty <- mantelr(DT, DY)
  cat(sprintf("%-8s %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f\n", paste(s, collapse = " "), rer, c17, rxz, rtz,
              pcr(rxz, rxt, rtz), rxy, rty, pcr(rxy, rxt, rty)))
}

all3 <- c("q1", "b", "q2")
S3 <- gowerS(all3)
cat("== all three traits: R (root), R (no root) and criterion 16 without the root\n")
cat(sprintf("%.6f", raoR(S3)), "\n")
cat(sprintf("%.6f", raoR(S3, FALSE)), sprintf("%.6f", mantelr(DE, dist(raoR(S3, FALSE)))), "\n")
cat(sprintf("divc check %.6f\n", divc(as.data.frame(t(W)), as.dist(sqrt(2 * sqrt(1 - S3))))[1, 1]))
cat("== all three traits: criterion 21 with Y without the target\n")
X3 <- W %*% belonging(S3, types)
cat(sprintf("%.6f\n", mantelr(dist(X3), dist(Yx))))

cat("== all three traits, RV and Procrustes: criteria 16, 18, 19, 21, 22, 17, 20, 23\n")
T3 <- traitAverages(all3); R3 <- raoR(S3)
for (m in c("rv", "procrustes")) {
  f <- if (m == "rv") rv else pt
  cat(sprintf("%s 16 %.6f 18 %.6f 19 %.6f 21 %.6f 22 %.6f 17 %.6f 20 %.6f 23 %.6f\n", m, f(E, matrix(R3)),
              f(X3, Z), f(T3, Z), f(X3, Y), f(T3, Y), partialConfig(X3, E, cbind(T3, R3), m),
              partialConfig(X3, Z, T3, m), partialConfig(X3, Y, T3, m)))
}

cat("== criterion 24, types 1..5, fuzzy: S of all three traits, then r(SE) per subset\n")
X5 <- W %*% belonging(S3, 1:5)
cat(sprintf("%.6f", dark(X5)), "\n")
for (s in subsets) {
  X <- W %*% belonging(gowerS(s), 1:5)
  cat(sprintf("%-8s %.6f\n", paste(s, collapse = " "), mantelr(DE, dist(dark(X)))))
}
cat("labels (3, 1, 2, 5, 4): the type columns follow the labels' order\n")
lab <- c(3, 1, 2, 5, 4); U <- belonging(S3, lab)
cat(sprintf("%.6f", dark(W %*% U[, rank(lab)])), "\n")
cat("positional pairing of the first g OTUs with the g types (not built)\n")
cat(sprintf("%.6f", dark(W %*% U)), "\n")
cat("RV and Procrustes of S and E:", sprintf("%.6f %.6f", rv(E, matrix(dark(X5))), pt(E, matrix(dark(X5)))), "\n")

cat("== two communities (the first two), all three traits: DX[0][1], DZ[0][1], DT[0][1]\n")
W2 <- W[1:2, ]
X2 <- W2 %*% belonging(S3, types)
M2 <- t(W2) %*% W2; M2 <- M2 / rowSums(M2); Z2 <- (W2 / rowSums(W2)) %*% M2
T2 <- (W2 / rowSums(W2)) %*% as.matrix(replace(B, is.na(B), 0)); T2 <- sweep(T2, 2, sqrt(colSums(T2^2)), "/")
dx <- dist(X2)[1]; dz <- dist(Z2)[1]; dt <- dist(T2)[1]
cat(sprintf("DX %.6f DZ %.6f DT %.6f r(XZ) %.6f r(TZ) %.6f\n", dx, dz, dt, 1 - abs(dx - dz) / max(dx, dz),
            1 - abs(dt - dz) / max(dt, dz)))

cat("== co-variable (3, 1, 4, 2) as a third variable, all three traits: criteria 17 and 20 (Mantel)\n")
# r(TE), r(XE) and r(XT) first replaced by their partials on DC; the
# correlations with R and Z are not.
C <- c(3, 1, 4, 2); DC <- dist(C)
DX <- dist(X3); DT <- dist(T3); DR <- dist(R3)
rce <- mantelr(DC, DE); rct <- mantelr(DC, DT); rcx <- mantelr(DC, DX)
rte <- pcr(mantelr(DT, DE), rct, rce); rxe <- pcr(mantelr(DX, DE), rcx, rce); rxt <- pcr(mantelr(DX, DT), rcx, rct)
rer <- mantelr(DE, DR); rxr <- mantelr(DX, DR); rtr <- mantelr(DT, DR)
c17 <- pcr(pcr(rxe, rxr, rer), pcr(rxt, rxr, rtr), pcr(rte, rtr, rer))
rxz <- mantelr(DX, DZ); rtz <- mantelr(DT, DZ)
cat(sprintf("17 %.6f 20 %.6f\n", c17, pcr(rxz, rxt, rtz)))
