# Fixture C2 of the polythetic character ordering searches: the OTUs of
# fixture C coded on three quantitative traits A, B, C (Gower: 1 - |a - b| /
# range, the range over the OTUs), so that every cut into 2 groups of CSTs
# below their number is unique (checked over 100 orders of the CSTs);
# UPGMA; crisp grouping (the W columns of a group's CSTs summed); community
# resemblance the squared Euclidean distance.
# Below: ChOrderRedundancyPolythetic, 2 groups: backward steps, the candidate at
# position m exchanged with position k (no restore), v = r(D of the
# reference, D of the candidate); the best candidate is the next reference.
codes <- rbind(c(0,2,5), c(1,0,1), c(4,7,0), c(9,3,3), c(11,5,9), c(6,10,2))
colnames(codes) <- c("A","B","C")
ranges <- apply(codes, 2, function(x) max(x) - min(x))
W <- rbind(c(3,0,1,0,2,1), c(0,2,1,1,0,2), c(1,1,0,3,1,0), c(2,0,2,1,1,1))
cut_unique <- function(S, g) {
  parts <- sapply(1:100, function(p) { set.seed(p); o <- sample(nrow(S))
    ct <- cutree(hclust(as.dist(1 - S[o, o]), "average"), g); full <- integer(nrow(S)); full[o] <- ct
    paste(match(full, unique(full)), collapse = "") })
  length(unique(parts)) == 1
}
D <- function(cols, g) {
  key <- apply(codes[, cols, drop = FALSE], 1, paste, collapse = "-")
  X <- unique(codes[, cols, drop = FALSE]); k <- nrow(X)
  S <- outer(1:k, 1:k, Vectorize(function(i, j) 1 - mean(abs(X[i, ] - X[j, ]) / ranges[cols])))
  g <- min(g, k)
  part <- if (k > g) { stopifnot(cut_unique(S, g)); cutree(hclust(as.dist(1 - S), "average"), g) } else 1:k
  cst <- match(key, apply(X, 1, paste, collapse = "-"))
  tab <- sapply(1:g, function(q) rowSums(W[, part[cst] == q, drop = FALSE]))
  list(d = dist(tab)^2, g = g)
}
r <- function(a, b) cor(as.vector(a), as.vector(b))
g <- 2
order <- c("A", "B", "C"); nch <- 3
ref <- D(order, g)$d
for (i in 1:(nch - 1)) {
  k <- nch - i; best <- -Inf
  for (m in k:0) {
    tmp <- order[k + 1]; order[k + 1] <- order[m + 1]; order[m + 1] <- tmp
    cand <- D(order[1:k], g)
    v <- signif(r(ref, cand$d), 6)
    cat(sprintf("%s  %d groups  out %s  in %s\n", format(v, digits = 6), cand$g, order[k + 1], paste(order[1:k], collapse = " ")))
    if (v > best) { best <- v; bestOrder <- order; bestD <- cand$d }
  }
  order <- bestOrder; ref <- bestD
}
# ChOrderSearchClusterCSTs, criterion 1, at most 2 groups: forward steps, the
# candidate at position m exchanged with position k (no restore), v = r(DE,
# D of the candidate cut into 2 groups); E of fixture K, DE Euclidean.
cat("clustered CSTs, criterion 1\n")
DE <- dist(rbind(c(1,0), c(2,1), c(4,1), c(5,3)))
order <- c("A", "B", "C")
for (k in 0:(nch - 1)) {
  best <- -Inf
  for (m in k:(nch - 1)) {
    tmp <- order[k + 1]; order[k + 1] <- order[m + 1]; order[m + 1] <- tmp
    cand <- D(order[1:(k + 1)], 2)
    v <- signif(r(DE, cand$d), 6)
    cat(sprintf("%s  %d groups  in %s\n", format(v, digits = 6), cand$g, paste(order[1:(k + 1)], collapse = " ")))
    if (v > best) { best <- v; bestOrder <- order }
  }
  order <- bestOrder
}
