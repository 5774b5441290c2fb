# Reference values of the functional analysis with a phylogeny given as OTUs
# by phylogenetic variables (type 2), for tests/e2e/functional_report_test.cpp
# on tests/fixtures/functional/phylo2_Formda.txt: 4 OTUs, 3 communities, two
# nominal phylogenetic variables and one quantitative. The variables' Gower
# similarities Sf (cluster::daisy) are similarities: the principal
# coordinates are those of sqrt(1 - Sf) (cmdscale), the fuzzy belonging of the
# OTUs to the taxa (one OTU each) is Sf with rows scaled to unit sum,
# P = W Q, DP its Euclidean distances, Rp = Rao's Q with d = 1 - Sf
# (ade4::divc with sqrt(2 d)), PR = Gini-Simpson D - Rp. Then ro(BF) =
# Mantel(trait Gower similarities, Sf) (two similarities: no change of sign,
# where distances take -Mantel), r(PE) = Mantel(DE, DP) and
# r(FE) = Mantel(DE, |1/(1-Rp)| differences), DE the Euclidean distances of
# E as the report prints it.
# Run from the repository root:
#   Rscript tests/reference/functional_phylogeny2.R > tests/reference/functional_phylogeny2.out
suppressMessages({library(cluster); library(vegan); library(ade4)})

phyl <- data.frame(v1 = factor(c(1, 1, 2, 2)), v2 = factor(c(1, 2, 3, 3)), v3 = c(0.5, 1, 2, 4))
Sf <- 1 - as.matrix(daisy(phyl, metric = "gower"))
show <- function(title, m) { cat(title, "\n"); write.table(round(m, 6), row.names = FALSE, col.names = FALSE) }
show("Sf", Sf)
pc <- cmdscale(as.dist(sqrt(1 - Sf)), k = 3, eig = TRUE)
cat("PCoA eigenvalues\n"); cat(sprintf("%.6f", pc$eig), "\n")
show("|PCoA scores|", abs(pc$points))
Q <- Sf / rowSums(Sf)
show("Q", Q)
W <- rbind(c(2, 1, 1, 0), c(0, 1, 1, 2), c(1, 0, 0, 7))  # communities by OTUs
P <- W %*% Q
show("P", P)
show("DP", as.matrix(dist(P)))
Rp <- suppressWarnings(divc(as.data.frame(t(W)), as.dist(sqrt(2 * (1 - Sf)))))[, 1]
D <- 1 - rowSums((W / rowSums(W))^2)
show("Rp", t(Rp))
show("PR", t(D - Rp))
B <- data.frame(b = c(1, 0, 1, 1), n = factor(c(1, 2, 1, 2)), q = c(1, 3, 5, NA))
S <- 1 - as.matrix(daisy(B, metric = "gower", type = list(symm = "b")))
E <- cbind(c(1, 2, 4), c(0, 1, 1))
DE <- dist(E)
mantel_r <- function(a, b) unname(suppressMessages(mantel(a, b, permutations = 0))$statistic)
cat("Observed statistics, type-2 phylogeny\n")
cat(sprintf("  %-6s %.10g\n", "BF", mantel_r(as.dist(S), as.dist(Sf))))
cat(sprintf("  %-6s %.10g\n", "FE", mantel_r(DE, dist(1 / (1 - Rp)))))
cat(sprintf("  %-6s %.10g\n", "PE", mantel_r(DE, dist(P))))
