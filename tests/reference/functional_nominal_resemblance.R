# Reference values of the trait hierarchy, fuzzy sets of types and nominal
# resemblance tests (tests/functional/trait_hierarchy_test.cpp,
# fuzzy_sets_test.cpp, nominal_resemblance_test.cpp), computed with vegan and
# base R independently of the program.
# Run: Rscript tests/reference/functional_nominal_resemblance.R
suppressMessages(library(vegan))
options(digits = 10)
up <- function(m) c(m[1, 2], m[1, 3], m[2, 3])   # cells (0,1), (0,2), (1,2)

cat("== Indeterminacy: 1 - Jaccard of the type lists\n")
print(as.numeric(vegdist(rbind(c(2, 0, 1), c(0, 3, 1)), "jaccard", binary = TRUE)))

X <- rbind(c(1, 2, 0, 3), c(2, 0, 1, 1), c(0, 1, 1, 0))
m <- ncol(X); tot <- rowSums(X)
idiv <- function(a, b) {
  s <- 0
  for (k in seq_along(a)) {
    if (a[k] > 0) s <- s + a[k] * log(2 * a[k] / (a[k] + b[k]))
    if (b[k] > 0) s <- s + b[k] * log(2 * b[k] / (a[k] + b[k]))
  }
  s
}
I <- outer(1:3, 1:3, Vectorize(function(i, j) idiv(X[i, ], X[j, ])))
It <- outer(1:3, 1:3, Vectorize(function(i, j) idiv(tot[i], tot[j])))
cat("== NominalRese, d1 = 1, d2 = m = 4\n")
cat("option 1:", up(I), "\n")
cat("option 2:", up(I - It), "  diagonal:", diag(I - It), "\n")
cat("option 3:", up(tcrossprod(X)), "  diagonal:", diag(tcrossprod(X)), "\n")
C4 <- tcrossprod(X - rowMeans(X))
cat("option 4:", up(C4), "  diagonal:", diag(C4), "\n")
cat("option 5:", up(cor(t(X))), "\n")
cat("option 6:", up(as.matrix(dist(X))^2), "\n")
cat("option 7:", up(as.matrix(dist(decostand(X, "total")))^2), "\n")
cat("option 8:", up(as.matrix(dist(X, "manhattan"))), "\n")
cat("option 9:", up(as.matrix(dist(decostand(X, "total"), "manhattan"))), "\n")
cat("option 10:", up(as.matrix(dist(decostand(X, "normalize")))^2), "\n")
cat("== the same with d1 = 3, d2 = 4: options 3, 4, 6 divide by d1\n")
cat("option 3:", up(tcrossprod(X)) / 3, "\n")
cat("option 4:", up(tcrossprod(X) / 3 - outer(tot, tot) / 4), "\n")
cat("option 6:", up(as.matrix(dist(X))^2) / 3, "\n")

cat("== Fuzzy adjustment: S with s01 = s02 = 0.5, s12 = 0.2\n")
S <- rbind(c(1, 0.5, 0.5), c(0.5, 1, 0.2), c(0.5, 0.2, 1))
adj <- function(x, S, keep = rep(TRUE, length(x))) {
  y <- ifelse(keep, as.vector(S %*% x), 0)
  y * sum(x[keep]) / sum(y)
}
cat("global (1,0,0):", adj(c(1, 0, 0), S), "\n")
cat("global (0,2,1):", adj(c(0, 2, 1), S), "\n")
keep <- c(TRUE, TRUE, FALSE)
cat("pairwise (1,0,0) with (0,1,0):", adj(c(1, 0, 0), S, keep), "|", adj(c(0, 1, 0), S, keep), "\n")
cat("sharpened f = 0.5:", S^(1 / 0.5), "\n")
U <- rbind(c(1, 0), c(0.5, 0.5), c(0, 1))
cat("over groups by U, row (1,2,1):", { y <- as.vector(c(1, 2, 1) %*% U); y * 4 / sum(y) }, "\n")

cat("== Pairwise fuzzy resemblance, option 6 (d1 = 1) and option 3, rows (1,0,0), (0,1,0), (0,0,2)\n")
T3 <- rbind(c(1, 0, 0), c(0, 1, 0), c(0, 0, 2))
pr <- function(i, j, f) {
  keep <- T3[i, ] > 0 | T3[j, ] > 0
  a <- adj(T3[i, ], S, keep); b <- adj(T3[j, ], S, keep)
  f(a, b)
}
for (p in list(c(1, 2), c(1, 3), c(2, 3), c(1, 1)))
  cat(p - 1, ": euclid^2", pr(p[1], p[2], function(a, b) sum((a - b)^2)),
      " cross", pr(p[1], p[2], function(a, b) sum(a * b)), "\n")

cat("== Divisors for onsta (2, 3, 4): d1 by level, d2\n")
onsta <- c(2, 3, 4)
cat(sapply(0:2, function(L) prod(onsta[rev(seq_along(onsta))][seq_len(L)])), prod(onsta), "\n")

cat("== Rese on the hierarchy of codes 0101, 0102, 0102: level-1 tables (1,2), (0,4)\n")
S2 <- rbind(c(1, 0.5), c(0.5, 1))
t1 <- rbind(c(1, 2), c(0, 4))
g <- function(S) t(apply(t1, 1, function(x) adj(x, S)))
cat("global fuzzy, option 6:", sum((g(S2)[1, ] - g(S2)[2, ])^2), "\n")
cat("global fuzzy f = 0.5, option 6:", sum((g(S2^2)[1, ] - g(S2^2)[2, ])^2), "\n")
