# The older explorations of community structures.
#
# 1. Polythetic pooling of tests/fixtures/session_files/coded_six.txt: six
# OTUs over communities r1..r3, traits sz (quantitative) and fm (nominal);
# OTUs 1 and 4 share every code. S: Gower over (sz, fm) (checked against
# cluster::daisy); monothetic groups: identical OTUs, Xm = W' C; the OTUs
# clustered by sum of squares on 2(1 - S) with the fusion rule of
# agglomeration_scan_rule.R and cut into 3 groups (fusions applied by rising
# within-group sum of squares; here as cutree of ward.D); U: crisp, or the
# fuzzy belonging (the mean similarity of an OTU to the distinct members of
# each group, a duplicate standing for its representative, rows scaled to
# unit sum); Xp = W' U.
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))))
source(file.path(here, "agglomeration_scan_rule.R"))
suppressMessages(library(cluster))
options(digits = 9)
sz <- c(3, 5, 1, 3, 4, 2); fm <- c(1, 2, 2, 1, 2, 1)
W <- matrix(c(2, 0, 1,  0, 3, 1,  1, 1, 0,  1, 0, 2,  0, 2, 1,  3, 0, 1), ncol = 3, byrow = TRUE)  # OTUs x communities
n <- 6
S <- outer(1:n, 1:n, function(i, k) ((1 - abs(sz[i] - sz[k]) / diff(range(sz))) + (fm[i] == fm[k])) / 2)
dd <- as.matrix(daisy(data.frame(sz = sz, fm = factor(fm)), metric = "gower"))
stopifnot(max(abs(1 - dd - S)) < 1e-12)
# Monothetic groups (identical OTUs) and Xm.
key <- paste(sz, fm); mono <- match(key, unique(key)); nIdent <- max(mono)
C <- outer(mono, 1:nIdent, "==") * 1
Xm <- t(W) %*% C
cat("Xm\n"); print(signif(Xm, 9))
D2 <- 2 * (1 - S)
recs <- agglomerate(D2, "ward")
g <- 3
grp <- cutRecords(recs, n, g, D2)
h <- hclust(as.dist(D2), "ward.D")
cat("cut", grp, " cutree", cutree(h, g), "\n")
# Fuzzy belonging: mean similarity to the distinct members of each group
# (a duplicate stands for its representative), rows scaled to unit sum.
rep <- 1:n
for (i in 1:(n - 1)) for (j in (i + 1):n) if (rep[i] == i && rep[j] == j && grp[i] == grp[j] && S[i, j] == 1) rep[j] <- i
U <- matrix(0, n, g)
for (i in 1:n) for (k in 1:g) {
  mem <- which(grp == k & (rep == 1:n))               # distinct members
  mem <- unique(ifelse(mem == rep[i], i, mem))        # i stands for its representative
  U[i, k] <- mean(S[i, mem])
}
U <- U / rowSums(U)
cat("U\n"); print(signif(U, 9))
Xp <- t(W) %*% U
cat("Xp fuzzy\n"); print(signif(Xp, 9))
Uc <- outer(grp, 1:g, "==") * 1
cat("Xp crisp\n"); print(signif(t(W) %*% Uc, 9))

# 2. The fuzzy forms of the monothetic exploration of coded_twins.txt, one
# level: types 0301, 0502, 0102, 0501 (OTUs 1 and 2 pooled), S the Gower
# similarity of the types' codes. Global: each community row x becomes
# S x * sum(x) / sum(S x). Pairwise: the two rows of a pair each adjusted
# over the types present in either row, the others 0.
tsz <- c(3, 5, 1, 5); tfm <- c(1, 2, 2, 1)
X <- matrix(c(3, 0, 0, 1,  1, 3, 0, 0,  1, 1, 2, 0), nrow = 3, byrow = TRUE)
St <- outer(1:4, 1:4, function(i, k) ((1 - abs(tsz[i] - tsz[k]) / diff(range(tsz))) + (tfm[i] == tfm[k])) / 2)
cat("S\n"); print(St)
# Global: each row x <- S x * sum(x) / sum(S x).
G <- t(apply(X, 1, function(x) { y <- St %*% x; as.vector(y * sum(x) / sum(y)) }))
cat("fuzzy global, types by rows\n"); print(signif(t(G), 9))
# Pairwise: both rows over the types present in either.
pairAdj <- function(P) {
  present <- P[1, ] > 0 | P[2, ] > 0
  t(apply(P, 1, function(x) { y <- ifelse(present, St %*% x, 0); y * sum(x[present]) / sum(y) }))
}
for (p in list(c(1, 2), c(1, 3), c(2, 3))) {
  cat("pair", p, "\n"); print(signif(pairAdj(X[p, ]), 9))
}
