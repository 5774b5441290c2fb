# Reference values of the trait ranking on the example data set (examples/,
# imported without its phylogeny) for tests/e2e/trait_ranking_test.cpp.
# Gower similarity by cluster::daisy as in functional_examples.R (SLA and
# Height interval, -999 = NA; GrowthForm a factor; Clonality binary with
# double absences counted; Flowering by its midranks). Belonging: mean
# similarity to the distinct members of each type (a member identical to an
# earlier one counts once, a pair without comparable traits adds 0), rows to
# unit sum. X = W U (W as it is); T = unit-summed W times B (missing terms
# left out), columns to unit length; E kind 2: columns centred and scaled to
# unit length. Mantel correlations of the Euclidean distances; r(XE.T) the
# partial of r(XE) on r(XT) and r(TE). RV and Procrustes on the scaled E;
# for r(XE.T) X and E first regressed on the first floor((8 - 2) / 2) = 3
# principal components of T.
# Every subset in the order of the search: sizes 1..5, each in lexicographic
# order of the traits.
# Run from the repository root: Rscript tests/reference/traitrank_examples.R
suppressMessages({library(cluster); library(vegan); library(ade4)})
ex <- "examples/"
B <- as.matrix(read.table(paste0(ex, "grassland_B.txt"), nrows = 12))
W <- t(as.matrix(read.table(paste0(ex, "grassland_W.txt"), nrows = 12)))
E <- as.matrix(read.table(paste0(ex, "grassland_E.txt"), nrows = 8))
B[B == -999] <- NA
labels <- c("SLA", "Height", "GrowthForm", "Clonality", "Flowering")
gower <- function(cols) {
  d <- data.frame(SLA = B[, 1], Height = B[, 2], GrowthForm = factor(B[, 3]), Clonality = B[, 4],
                  Flowering = rank(B[, 5], na.last = "keep"))[, cols, drop = FALSE]
  symm <- intersect("Clonality", cols)
  1 - as.matrix(daisy(d, metric = "gower", type = if (length(symm)) list(symm = symm) else list()))
}
belonging <- function(S, part) {
  g <- sort(unique(part)); U <- matrix(0, nrow(S), length(g))
  for (k in seq_along(g)) {
    keep <- c()
    for (j in which(part == g[k])) if (!any(abs(S[j, keep] - 1) < 1e-7, na.rm = TRUE)) keep <- c(keep, j)
    U[, k] <- rowSums(S[, keep, drop = FALSE], na.rm = TRUE) / length(keep)
  }
  U / rowSums(U)
}
Bz <- B; Bz[is.na(Bz)] <- 0
traitAverages <- function(idx) {
  T <- (W / rowSums(W)) %*% Bz[, idx, drop = FALSE]
  sweep(T, 2, sqrt(colSums(T^2)), "/")
}
Ec <- scale(E, scale = FALSE); Ec <- sweep(Ec, 2, sqrt(colSums(Ec^2)), "/")
DE <- dist(Ec)
r <- function(a, b) cor(as.vector(a), as.vector(b))
pcr <- function(xy, xz, yz) (xy - xz * yz) / sqrt((1 - xz^2) * (1 - yz^2))
rv <- function(a, b) { a <- unname(a); b <- unname(b); x <- RV.rtest(as.data.frame(a), as.data.frame(b), 0); if (is.list(x)) x$obs else x }
pt <- function(a, b) suppressWarnings(suppressMessages(protest(a, b, permutations = 0)))$t0

form <- B[, 3]
species <- 1:12
cat("== per subset: labels | r(TE) | crit 1 growth form fuzzy r(XE) | crisp r(XE) | crit 9 growth form fuzzy r(XE.T) | crit 1 species r(XE) | crit 9 species r(XE.T)\n")
for (k in 1:5) for (idx in combn(5, k, simplify = FALSE)) {
  S <- gower(labels[idx]); DT <- dist(traitAverages(idx))
  rte <- r(DT, DE)
  one <- function(part, fuzzy) {
    U <- if (fuzzy) belonging(S, part) else outer(part, sort(unique(part)), "==") * 1
    DX <- dist(W %*% U); rxe <- r(DX, DE); c(rxe, pcr(rxe, r(DX, DT), rte))
  }
  g <- one(form, TRUE); c0 <- one(form, FALSE); s <- one(species, TRUE)
  cat(sprintf("%s|%.6f|%.6f|%.6f|%.6f|%.6f|%.6f\n", paste(labels[idx], collapse = " "), rte, g[1], c0[1], g[2], s[1], s[2]))
}

cat("== all five traits, growth form, fuzzy: RV and Procrustes\n")
X <- W %*% belonging(gower(labels), form); Tn <- traitAverages(1:5)
pcs <- prcomp(Tn, scale. = TRUE)$x[, 1:3]
rX <- residuals(lm(X ~ pcs)); rE <- residuals(lm(Ec ~ pcs))
cat(sprintf("criterion 1 RV %.6f Procrustes %.6f\n", rv(Ec, X), pt(Ec, X)))
cat(sprintf("criterion 10 RV %.6f Procrustes %.6f\n", rv(Ec, Tn), pt(Ec, Tn)))
cat(sprintf("criterion 9 RV %.6f Procrustes %.6f\n", rv(rE, rX), pt(rE, rX)))
