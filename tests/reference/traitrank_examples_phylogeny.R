# Reference values of the phylogenetic criteria on the example data set
# (examples/, imported with its phylogeny: a full matrix of distances, scaled
# by the wizard to D / Dmax) for tests/e2e/trait_ranking_phylogeny_test.cpp.
# The data, the Gower similarity, the belonging, T and DE come from
# traitrank_examples.R (run silently). Types and taxa: the growth forms
# (1 1 1 1 1 2 3 3 3 3 2 3), fuzzy. Q = belonging of the species to the taxa
# from the similarity 1 - D / Dmax; P = W Q; DP = dist(P).
# Every subset in the order of the search: sizes 1..5, each in lexicographic
# order of the traits.
# Run from the repository root: Rscript tests/reference/traitrank_examples_phylogeny.R
sink("/dev/null"); source("tests/reference/traitrank_examples.R"); sink()
F <- as.matrix(read.table("examples/grassland_F.txt"))
Q <- belonging(1 - F / max(F), form)
P <- W %*% Q
DP <- dist(P)
rPE <- r(DP, DE)
cat(sprintf("== ro(PE) %.6f\n", rPE))
cat("== per subset: labels | r(PT) | r(PX) | r(PX.T) | roBetaNiche (14) | roAlphaBetaNiche (15)\n")
for (k in 1:5) for (idx in combn(5, k, simplify = FALSE)) {
  S <- gower(labels[idx]); DT <- dist(traitAverages(idx))
  DX <- dist(W %*% belonging(S, form))
  rPT <- r(DP, DT); rPX <- r(DP, DX); rXT <- r(DX, DT)
  cat(sprintf("%s|%.6f|%.6f|%.6f|%.6f|%.6f\n", paste(labels[idx], collapse = " "), rPT, rPX, pcr(rPX, rPT, rXT),
              rPT * r(DT, DE), rPX * r(DX, DE)))
}
