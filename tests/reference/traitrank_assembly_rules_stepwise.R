# Fixture S of the stepwise assembly-rules ranking: fixture K with its traits
# in the order (q2, q1, b); Gower similarity counting double absences (b
# symmetric), crisp types cut from the UPGMA dendrogram of all OTUs, g from 2
# to min(4, distinct OTUs) (one qualitative trait: its distinct OTUs),
# community resemblance option 6 (Euclidean distance), E kind 1. A pair of
# OTUs that no trait of the subset compares is 1000 apart (similarity -999).
# T = W B' (plain W, missing values left out), columns scaled to unit length;
# X = W U. Criterion: the partial Mantel correlation r(XE.T).
suppressMessages({library(vegan); library(cluster)})
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))))
source(file.path(here, "agglomeration_scan_rule.R"))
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

# The other clustering methods, the dendrogram built with the fusion rule of
# agglomeration_scan_rule.R: single linkage (1) on the similarities, cut in
# fusion order (as cutree), and sum of squares (3) on the squared distances
# 2(1 - s), cut by applying the fusions in rising order of the within-group
# sum of squares of the group they form (for q2 b q1 into 3 this differs from
# cutree). The stepwise search: size 1 best, then that trait first. With sum
# of squares, q1 alone has two fusions of equal cost (0.3) into 3 groups:
# {1, 2} with {3}, and {3} with {4}; the tie is exact only here (the search
# computes in single precision), so its size-1 value is not compared.
crit2 <- function(cols, method) {
  d <- if ("b" %in% cols) daisy(B[, cols, drop = FALSE], metric = "gower", type = list(symm = "b"))
       else daisy(B[, cols, drop = FALSE], metric = "gower")
  d <- as.matrix(d); d[is.na(d)] <- 1000
  S <- 1 - d; D2 <- 2 * d
  Bm <- as.matrix(B[, cols, drop = FALSE]); Bm[is.na(Bm)] <- 0
  T <- W %*% Bm; T <- sweep(T, 2, sqrt(colSums(T^2)), "/"); DT <- dist(T)
  m <- nrow(unique(round(d, 9)))
  recs <- if (method == 1) agglomerate(S, "single") else agglomerate(D2, "ward")
  gs <- if (length(cols) == 1 && cols != "q2" && cols != "q1") m else 2:min(4, m)
  best <- -Inf; bg <- NA
  for (g in gs) {
    cl <- cutRecords(recs, nrow(S), g, if (method == 3) D2 else NULL)
    DX <- dist(W %*% (outer(cl, 1:g, "==") * 1))
    r <- suppressMessages(mantel.partial(DX, DE, DT, permutations = 0))$statistic
    if (r > best) { best <- r; bg <- g }
  }
  c(best, bg)
}
for (method in c(1, 3)) {
  cat("method", method, "\n")
  for (s in list("q2", "q1", "b", c("q2", "q1"), c("q2", "b"), c("q2", "b", "q1"),
                 c("q1", "q2"), c("q1", "b"), c("q1", "b", "q2"))) {
    v <- crit2(s, method); cat(s, signif(v[1], 6), v[2], "\n")
  }
}
