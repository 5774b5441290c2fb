# Reference values of the contingency-table printers and the older
# exploration procedures (tests/functional/contingency_tables_test.cpp,
# tests/ui/exploration_handlers_test.cpp). Run: Rscript functional_contingency_tables.R
suppressMessages({library(vegan); library(cluster)})

cat("== summary: presence and dominance\n")
X <- rbind(c(1, 0, 5), c(0, 0, 5), c(2, 0, 0), c(0, 0, 0))  # communities x types
summ <- function(X, keep) {
  pres <- apply(X, 2, function(x) 100 * sum(keep(x)) / length(x))
  avg <- apply(X, 2, function(x) if (any(keep(x))) mean(x[keep(x)]) else 0)
  list(pres = pres, avg = avg)
}
s <- summ(X, function(x) x != 0)
print(rbind(presence = s$pres, average = s$avg))
cat("newer order (presence, then average; stable):", order(-s$pres, -s$avg), "\n")
s0 <- summ(X, function(x) x > 0)
cat("older order (presence alone; stable):", order(-s0$pres), "\n")
X[2, 1] <- -1
cat("with -1 in t1: newer presence", summ(X, function(x) x != 0)$pres[1],
    "average", format(summ(X, function(x) x != 0)$avg[1], digits = 6),
    "; older presence", summ(X, function(x) x > 0)$pres[1], "\n")

cat("== indeterminacy = 1 - Jaccard of type presence\n")
print(vegdist(rbind(c(2, 0, 1), c(0, 3, 1)), "jaccard", binary = TRUE))

# The handler fixture: 5 OTUs (codes size/form), 3 communities.
codes <- c("0301", "0301", "0502", "0102", "0501")
W <- rbind(c(2, 0, 1), c(1, 1, 0), c(0, 3, 1), c(0, 0, 2), c(1, 0, 0))  # OTUs x communities
Wt <- t(W)
# Level 1 types: identical codes pooled, in the order of first OTUs.
lvl1 <- match(codes, unique(codes))
T1 <- sapply(seq_along(unique(codes)), function(k) colSums(W[lvl1 == k, , drop = FALSE]))
key2 <- substr(codes, 1, 2)
lvl2 <- match(key2, unique(key2))
T2 <- sapply(seq_along(unique(key2)), function(k) colSums(W[lvl2 == k, , drop = FALSE]))
cat("level 1 table (communities x types):\n"); print(T1)
cat("level 2 table:\n"); print(T2)
d1 <- vegdist(T1, "jaccard", binary = TRUE)
d2 <- vegdist(T2, "jaccard", binary = TRUE)
cat("average indeterminacy level 1:", format(mean(d1), digits = 6), " level 2:", format(mean(d2), digits = 6), "\n")

cat("== polythetic form\n")
B <- data.frame(size = as.numeric(substr(codes, 1, 2)), form = factor(as.numeric(substr(codes, 3, 4))))
# chrange of the fixture: size 4, form 1 (daisy uses the observed range 5 - 1 = 4).
S <- 1 - as.matrix(daisy(B, metric = "gower"))
print(S)
ident <- match(apply(B, 1, paste, collapse = "/"), unique(apply(B, 1, paste, collapse = "/")))
C <- outer(ident, seq_len(max(ident)), "==") * 1
cat("Xm = Wt C:\n"); print(Wt %*% C)
h <- hclust(as.dist(1 - S), method = "complete")
grp <- cutree(h, k = 2)
cat("complete linkage, 2 groups:", grp, "\n")
U <- outer(grp, 1:2, "==") * 1
cat("Xp = Wt U (crisp):\n"); print(Wt %*% U)
cat("type groups (group of each type's first OTU):", grp[match(unique(codes), codes)], "\n")
cat("== community label lines of 40 communities:", 18, 40 - 18, "\n")
