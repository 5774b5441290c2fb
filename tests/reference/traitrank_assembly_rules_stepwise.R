# Fixture S of the stepwise assembly-rules ranking: fixture K with its traits
# in the order (q2, q1, b); Gower similarity counting double absences (b
# symmetric), crisp types cut from the UPGMA dendrogram of all OTUs, g from 2
# to min(4, distinct OTUs) (one qualitative trait: its distinct OTUs),
# community resemblance option 6 (Euclidean distance), E kind 1. A pair of
# OTUs that no trait of the subset compares is 1000 apart (similarity -999).
# T = W B' (plain W, missing values left out), columns scaled to unit length;
# X = W U. Criterion: the partial Mantel correlation r(XE.T).
suppressMessages({library(vegan); library(cluster)})
B <- data.frame(q2 = c(10, NA, 14, 18, 11), q1 = c(1, 2, 4, 7, 11), b = c(1, 0, 1, 1, 0))
W <- matrix(c(2, 1, 0, 0, 1,
              0, 1, 3, 1, 0,
              1, 0, 1, 2, 2,
              0, 0, 1, 4, 1), nrow = 4, byrow = TRUE)
E <- matrix(c(1, 0, 2, 1, 4, 1, 5, 3), nrow = 4, byrow = TRUE)
DE <- dist(E)
crit <- function(cols) {
  d <- if ("b" %in% cols) daisy(B[, cols, drop = FALSE], metric = "gower", type = list(symm = "b"))
       else daisy(B[, cols, drop = FALSE], metric = "gower")
  # A pair that no trait compares has similarity -999: dissimilarity 1000.
  d <- as.matrix(d); d[is.na(d)] <- 1000; d <- as.dist(d)
  Bm <- as.matrix(B[, cols, drop = FALSE]); Bm[is.na(Bm)] <- 0
  T <- W %*% Bm; T <- sweep(T, 2, sqrt(colSums(T^2)), "/"); DT <- dist(T)
  m <- nrow(unique(round(as.matrix(d), 9)))
  h <- hclust(d, "average")
  gs <- if (length(cols) == 1 && cols != "q2" && cols != "q1") m else 2:min(4, m)
  best <- -Inf; bg <- NA
  for (g in gs) {
    U <- outer(cutree(h, g), 1:g, "==") * 1
    DX <- dist(W %*% U)
    r <- suppressMessages(mantel.partial(DX, DE, DT, permutations = 0))$statistic
    if (r > best) { best <- r; bg <- g }
  }
  c(best, bg)
}
for (s in list("q2", "q1", "b", c("q2", "q1"), c("q2", "b"), c("q2", "b", "q1"), c("b", "q1"))) {
  v <- crit(s); cat(s, signif(v[1], 6), v[2], "\n")
}
