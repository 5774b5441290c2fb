# Reference values of fixture K with a phylogeny, for the phylogenetic-signal
# criteria (11 r(PX), 12 r(PX.T), 13 r(PT)) and the niche-conservation
# criteria (14 ro(PT) ro(TE), 15 ro(PX) ro(XE)) of tests/traitrank/.
# Run: Rscript traitrank_phylogeny_k.R > traitrank_phylogeny_k.out
#
# Fixture K as in traitrank_fixture_k.R (fuzzy belonging to the types
# (1, 1, 2, 2, 3), Mantel, Euclidean distances). Phylogenetic distances
# d12 = 0.2, d34 = 0.4, d13 = d14 = d23 = d24 = 0.6, d15 = d25 = d35 = d45 = 1;
# the similarity 1 - d; the taxa are the types. Q is the fuzzy belonging of
# the OTUs to the taxa from that similarity (mean similarity to the members
# of each taxon, rows to unit sum), P = W Q, DP = dist(P).
# Fixture K (B, types, W, E, DE) and its helpers (gowerS, belonging,
# traitAverages, mantelr, pcr, rv, pt) come from traitrank_fixture_k.R, run
# silently from the folder of this script.
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)[1]))
sink("/dev/null"); source(file.path(here, "traitrank_fixture_k.R")); sink()
options(digits = 10)

D <- matrix(c(0, .2, .6, .6, 1,
              .2, 0, .6, .6, 1,
              .6, .6, 0, .4, 1,
              .6, .6, .4, 0, 1,
              1, 1, 1, 1, 0), 5, byrow = TRUE)
Sphyl <- 1 - D

Q <- belonging(Sphyl, types)
P <- W %*% Q
DP <- dist(P)
cat("== phylogenetic belonging Q (rows)\n")
for (i in 1:5) cat(sprintf("%.6f ", Q[i, ]), "\n")
cat("== P (rows)\n")
for (i in 1:4) cat(sprintf("%.6f ", P[i, ]), "\n")
rPE <- mantelr(DP, DE)
cat(sprintf("== ro(PE) %.6f\n", rPE))

# The fifteen values of one subset, in the order of printing.
fifteen <- function(s, DE = get("DE", envir = globalenv()), rPE = get("rPE", envir = globalenv())) {
  X <- W %*% belonging(gowerS(s), types)
  DX <- dist(X); DT <- dist(traitAverages(s))
  rPT <- mantelr(DP, DT); rPX <- mantelr(DP, DX); rXT <- mantelr(DT, DX)
  rPXT <- pcr(rPX, rPT, rXT)
  rXE <- mantelr(DX, DE); rTE <- mantelr(DT, DE)
  rXET <- pcr(rXE, rXT, rTE)
  rTEP <- pcr(rTE, rPT, rPE); rPET <- pcr(rPE, rPT, rTE); rXEP <- pcr(rXE, rPX, rPE)
  rXEPT <- pcr(rXET, rPXT, rPET)
  c(rPT, rPX, rXT, rPXT, rXE, rTE, rXET, rPE, rTEP, rPET, rXEP, rXEPT, rPT * rTE, rPX * rXE, rXET * rPXT)
}
subsets <- list("q1", "b", "q2", c("q1", "b"), c("q1", "q2"), c("b", "q2"), c("q1", "b", "q2"))
cat("== per subset: the fifteen values (PT PX XT PX.T XE TE XE.T PE TE.P PE.T XE.P XE.PT beta alphabeta alpha)\n")
for (s in subsets) cat(sprintf("%-8s|", paste(s, collapse = " ")), paste(sprintf("%.6f", fifteen(s)), collapse = "|"), "\n")

cat("== second-order check for all three traits: ro(XE.PT) from the inverse correlation matrix of (X, E, P, T)\n")
all3 <- c("q1", "b", "q2")
X <- W %*% belonging(gowerS(all3), types); DX <- dist(X); DT <- dist(traitAverages(all3))
R <- cor(cbind(as.vector(DX), as.vector(DE), as.vector(DP), as.vector(DT)))
Pi <- solve(R)
cat(sprintf("%.6f\n", -Pi[1, 2] / sqrt(Pi[1, 1] * Pi[2, 2])))

cat("== RV and Procrustes, all three traits: 11 coef(X, P), 13 coef(T, P), 12 partial on the first PC of T\n")
Tn <- traitAverages(all3)
pc1 <- prcomp(Tn, scale. = TRUE)$x[, 1]
rX <- residuals(lm(X ~ pc1)); rP <- residuals(lm(P ~ pc1))
cat(sprintf("RV 11 %.6f 12 %.6f 13 %.6f\n", rv(as.data.frame(X), as.data.frame(P)), rv(as.data.frame(rP), as.data.frame(rX)), rv(as.data.frame(Tn), as.data.frame(P))))
cat(sprintf("Procrustes 11 %.6f 12 %.6f 13 %.6f\n", pt(P, X), pt(rP, rX), pt(P, Tn)))

cat("== community 2's second variable missing: DE over the variables present in both\n")
Em <- E; Em[2, 2] <- NA
DEm <- matrix(0, 4, 4)
for (i in 1:4) for (j in 1:4) { ok <- !is.na(Em[i, ]) & !is.na(Em[j, ]); DEm[i, j] <- sqrt(sum((Em[i, ok] - Em[j, ok])^2)) }
DEm <- as.dist(DEm)
rPEm <- mantelr(DP, DEm)
v <- fifteen(all3, DEm, rPEm)
cat(sprintf("ro(TE) %.6f criterion 14 %.6f criterion 15 %.6f ro(PE) %.6f\n", v[6], v[13], v[14], rPEm))
Ebad <- E; Ebad[2, 2] <- -999
cat(sprintf("-999 as a number: ro(TE) %.6f\n", mantelr(dist(traitAverages(all3)), dist(Ebad))))
