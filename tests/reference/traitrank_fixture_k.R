# Reference values of fixture K for tests/traitrank/ (R with vegan, ade4, cluster).
# Run: Rscript traitrank_fixture_k.R > traitrank_fixture_k.out
#
# Five OTUs, three traits (q1 quantitative, b binary, q2 quantitative with one
# missing value), types (1, 1, 2, 2, 3), four communities, two ecosystem
# variables. Fuzzy belonging: the mean similarity of an OTU to the distinct
# members of each type (a member identical to an earlier one of its type
# counts once; a pair without a comparable trait adds 0), rows scaled to unit
# sum. X = W U; T = rows of W scaled to unit
# sum times B over the selected traits (missing terms left out), columns
# scaled to unit length. The program fills upper triangles; dist() lower ones:
# the correlations of the two agree.
source(file.path(dirname(sub("--file=", "", grep("--file=", commandArgs(FALSE), value = TRUE))), "traitrank_fixture_k_setup.R"))

subsets <- list("q1", "b", "q2", c("q1", "b"), c("q1", "q2"), c("b", "q2"), c("q1", "b", "q2"))
cat("== Mantel: subset, r(XE), r(TE), r(XT), r(XE.T) (fuzzy)\n")
for (s in subsets) {
  X <- W %*% belonging(gowerS(s), types)
  DX <- dist(X); DT <- dist(traitAverages(s))
  rxe <- mantelr(DX, DE); rte <- mantelr(DT, DE); rxt <- mantelr(DX, DT)
  cat(sprintf("%-8s %.6f %.6f %.6f %.6f (mantel.partial %.6f)\n", paste(s, collapse = " "),
              rxe, rte, rxt, pcr(rxe, rxt, rte), suppressMessages(mantel.partial(DX, DE, DT, permutations = 0))$statistic))
}
cat("== crisp belonging: r(XE) for every subset\n")
Xc <- W %*% (outer(types, sort(unique(types)), "==") * 1)
cat(sprintf("%.6f\n", mantelr(dist(Xc), DE)))

all3 <- c("q1", "b", "q2")
X <- W %*% belonging(gowerS(all3), types)
Tn <- traitAverages(all3)
cat("== all three traits: RV and Procrustes\n")
cat(sprintf("criterion 1  RV %.6f Procrustes %.6f\n", rv(as.data.frame(E), as.data.frame(X)),
            pt(E, X)))
cat(sprintf("criterion 10 RV %.6f Procrustes %.6f\n", rv(as.data.frame(E), as.data.frame(Tn)),
            pt(E, Tn)))
# Partial: X and E regressed on the first floor((4 - 2) / 2) = 1 principal
# component of T (correlation matrix), then compared.
pc1 <- prcomp(Tn, scale. = TRUE)$x[, 1]
rX <- residuals(lm(X ~ pc1)); rE <- residuals(lm(E ~ pc1))
cat(sprintf("criterion 9  RV %.6f Procrustes %.6f\n", rv(as.data.frame(rE), as.data.frame(rX)),
            pt(rE, rX)))

cat("== criterion 10, one trait (1, 2, 4), W rows (1,1,0), (0,1,1), (1,0,1), E (0, 1, 3)\n")
W2 <- matrix(c(1, 1, 0, 0, 1, 1, 1, 0, 1), nrow = 3, byrow = TRUE)
T2 <- (W2 / rowSums(W2)) %*% c(1, 2, 4)
T2 <- T2 / sqrt(sum(T2^2))
cat(sprintf("r(TE) %.6f\n", mantelr(dist(T2), dist(c(0, 1, 3)))))
cat("== S of all three traits: s12, s13\n")
S <- gowerS(all3); cat(sprintf("%.6f %.6f\n", S[1, 2], S[1, 3]))

cat("== types by clustering (UPGMA of 1 - S), trait q1 alone, g = 2..5: r(XE), r(XE.T)\n")
S1 <- gowerS("q1"); h <- hclust(as.dist(1 - S1), "average"); DT1 <- dist(traitAverages("q1"))
for (g in 2:5) {
  part <- cutree(h, g); X <- W %*% belonging(S1, part); DX <- dist(X)
  rxe <- mantelr(DX, DE); rxt <- mantelr(DX, DT1); rte <- mantelr(DT1, DE)
  cat(sprintf("g %d partition %s r(XE) %.6f r(XE.T) %.6f\n", g, paste(part, collapse = ""), rxe, pcr(rxe, rxt, rte)))
}

cat("== co-variable (3, 1, 4, 2) as a third variable, all three traits\n")
C <- c(3, 1, 4, 2); DC <- dist(C)
X <- W %*% belonging(gowerS(all3), types); DX <- dist(X); DT <- dist(Tn)
rte <- mantelr(DT, DE); rxe <- mantelr(DX, DE); rxt <- mantelr(DX, DT)
rce <- mantelr(DC, DE); rct <- mantelr(DC, DT); rcx <- mantelr(DC, DX)
cat(sprintf("criterion 10 Mantel %.6f RV %.6f\n", pcr(rte, rct, rce), pcr(rv(as.data.frame(E), as.data.frame(Tn)), rct, rce)))
cat(sprintf("criterion 1  Mantel %.6f\n", pcr(rxe, rcx, rce)))
cat(sprintf("criterion 9  Mantel %.6f\n", pcr(pcr(rxe, rcx, rce), pcr(rxt, rcx, rct), pcr(rte, rct, rce))))

cat("== trait weights (0.5, 1, 0.5): criterion 1 r(XE) per subset\n")
# Weighted Gower similarity written out (daisy's weights argument does not
# serve here): sum of w s over the comparable traits / sum of their w.
gowerW <- function(cols, w) {
  n <- nrow(B); num <- matrix(0, n, n); den <- matrix(0, n, n)
  for (v in cols) {
    x <- B[[v]]
    s <- if (v == "b") outer(x, x, "==") * 1 else 1 - abs(outer(x, x, "-")) / diff(range(x, na.rm = TRUE))
    ok <- !is.na(s); s[!ok] <- 0
    num <- num + w[[v]] * s; den <- den + w[[v]] * ok
  }
  S <- num / den; diag(S) <- 1; S
}
wts <- list(q1 = 0.5, b = 1, q2 = 0.5)
stopifnot(abs(gowerW(all3, list(q1 = 1, b = 1, q2 = 1)) - gowerS(all3)) < 1e-12 | is.na(gowerS(all3)))
for (s in subsets) {
  X <- W %*% belonging(gowerW(s, wts), types)
  cat(sprintf("%-8s %.6f\n", paste(s, collapse = " "), mantelr(dist(X), DE)))
}

cat("== community groups (1, 1, 2, 2): between-group sum of squares of DX and its ratio, per subset\n")
# The ranking passes DX as already squared: its cells are summed as they stand.
grp <- c(1, 1, 2, 2)
Q <- function(D, m) { if (length(m) < 2) return(0); sum(D[m, m]) / 2 / length(m) }
for (s in subsets) {
  D <- as.matrix(dist(W %*% belonging(gowerS(s), types)))
  qt <- Q(D, 1:4); qb <- qt - Q(D, which(grp == 1)) - Q(D, which(grp == 2))
  cat(sprintf("%-8s Qb %.6f ratio %.6f\n", paste(s, collapse = " "), qb, qb / (qt - qb)))
}
