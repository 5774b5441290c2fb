# Reference values of fixture F for tests/functional and tests/e2e (R with
# cluster, vegan, ade4). Fixture F: 4 OTUs, traits b (binary), n (nominal),
# q (quantitative, -999 = NA); types (1, 1, 2, 2); 3 communities; E with two
# quantitative variables; W not standardised; default preferences (binary
# double absences counted, Rao entropy on square-rooted dissimilarities,
# Beals smoothing with the target included).
# VELDRA holds resemblances in upper triangles: as.dist(t(M)) reads them.
# Run: Rscript functional_fixtureF.R > functional_fixtureF.out
suppressMessages({library(cluster); library(vegan); library(ade4)})
options(digits = 7)
B <- data.frame(b = c(1, 0, 1, 1), n = factor(c(1, 2, 1, 2)), q = c(1, 3, 5, NA))
types <- c(1, 1, 2, 2)
W <- rbind(c(2, 1, 1, 0), c(0, 1, 1, 2), c(1, 0, 0, 7))
E <- rbind(c(1, 0), c(2, 1), c(4, 1))

S <- 1 - as.matrix(daisy(B, metric = "gower", type = list(symm = "b")))
cat("S\n"); print(round(S, 6))
cat("S with weights (1, 0, 1)\n")
print(round(1 - as.matrix(daisy(B[, c("b", "q")], metric = "gower", type = list(symm = "b"))), 6))

# Fuzzy belonging: mean similarity to each type's members, rows to unit sum.
U <- sapply(sort(unique(types)), function(t) rowMeans(S[, types == t, drop = FALSE]))
U <- U / rowSums(U)
C <- sapply(sort(unique(types)), function(t) as.numeric(types == t))
cat("U\n"); print(round(U, 6))
cat("X = W U\n"); print(round(W %*% U, 6))
cat("Xc = W C\n"); print(W %*% C)

# T from unit-summed rows, -999 terms skipped without renormalising: the
# former rule. The T, normalised T, DT and r(TE) the tests use now come from
# community_means.py (means over the OTUs with a value, nominal n left out).
Bq <- as.matrix(data.frame(b = B$b, n = as.numeric(as.character(B$n)), q = B$q))
Bz <- Bq; Bz[is.na(Bz)] <- 0
W1 <- W / rowSums(W)
T <- W1 %*% Bz
cat("T\n"); print(round(T, 6))
Tn <- sweep(T, 2, sqrt(colSums(T^2)), "/")
cat("T normalised\n"); print(round(Tn, 6))
cat("DT\n"); print(round(as.matrix(dist(Tn)), 6))
cat("DE\n"); print(round(as.matrix(dist(E)), 6))
cat("r(TE) from the reported T\n")
print(round(mantel(dist(E), dist(Tn), permutations = 0)$statistic, 6))
Traw <- W %*% Bz
Trawn <- sweep(Traw, 2, sqrt(colSums(Traw^2)), "/")
cat("r(TE) from raw W\n")
print(round(mantel(dist(E), dist(Trawn), permutations = 0)$statistic, 6))

D <- diversity(W, "simpson")
Rf <- divc(as.data.frame(t(W)), as.dist(sqrt(2 * sqrt(1 - S))))$diversity
cat("D\n"); print(round(D, 6))
cat("Rf\n"); print(round(Rf, 6))
cat("FR\n"); print(round(D - Rf, 6))

X <- W %*% U
cat("NominalReseNonHier 6 of X\n"); print(round(as.matrix(dist(X)), 6))
cat("NominalReseNonHier 8 of X\n"); print(round(as.matrix(dist(X, "manhattan")), 6))
cat("NominalReseNonHier 10 of X\n"); print(round(as.matrix(dist(decostand(X, "normalize"))), 6))

cat("Y for the presences of W\n"); print(round(beals(1 * (W > 0), include = TRUE), 6))

cat("s(1,3) of q = (1, -999, 5, 3) alone\n")
print(round(1 - as.matrix(daisy(data.frame(q = c(1, NA, 5, 3)), metric = "gower"))[1, 3], 6))
