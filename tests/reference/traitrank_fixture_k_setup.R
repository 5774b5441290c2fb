# Fixture K and the routines of its reference scripts (traitrank_fixture_k.R,
# traitrank_fixture_k_divergence.R), sourced by both.
#
# Five OTUs, three traits (q1 quantitative, b binary, q2 quantitative with one
# missing value), types (1, 1, 2, 2, 3), four communities, two ecosystem
# variables. Fuzzy belonging: the mean similarity of an OTU to the distinct
# members of each type (a member identical to an earlier one of its type
# counts once; a pair without a comparable trait adds 0), rows scaled to unit
# sum. X = W U; T = rows of W scaled to unit sum times B over the selected
# traits (missing terms left out), columns scaled to unit length.
suppressMessages({library(vegan); library(ade4); library(cluster)})
options(digits = 10)

B <- data.frame(q1 = c(1, 2, 4, 7, 11), b = c(1, 0, 1, 1, 0), q2 = c(10, NA, 14, 18, 11))
types <- c(1, 1, 2, 2, 3)
W <- matrix(c(2, 1, 0, 0, 1,
              0, 1, 3, 1, 0,
              1, 0, 1, 2, 2,
              0, 0, 1, 4, 1), nrow = 4, byrow = TRUE)
E <- matrix(c(1, 0, 2, 1, 4, 1, 5, 3), nrow = 4, byrow = TRUE)
DE <- dist(E)

gowerS <- function(cols) {
  d <- if ("b" %in% cols) daisy(B[, cols, drop = FALSE], metric = "gower", type = list(symm = "b"))
       else daisy(B[, cols, drop = FALSE], metric = "gower")
  1 - as.matrix(d)
}
belonging <- function(S, part) {
  g <- sort(unique(part)); U <- matrix(0, nrow(S), length(g))
  for (k in seq_along(g)) {
    m <- which(part == g[k]); keep <- c()
    for (j in m) if (!any(abs(S[j, keep] - 1) < 1e-7, na.rm = TRUE)) keep <- c(keep, j)
    # a pair without any comparable trait adds nothing; the divisor stays
    U[, k] <- rowSums(S[, keep, drop = FALSE], na.rm = TRUE) / length(keep)
  }
  U / rowSums(U)
}
traitAverages <- function(cols) {
  W1 <- W / rowSums(W)
  Bm <- as.matrix(B[, cols, drop = FALSE]); Bm[is.na(Bm)] <- 0
  T <- W1 %*% Bm
  sweep(T, 2, sqrt(colSums(T^2)), "/")
}
mantelr <- function(a, b) cor(as.vector(a), as.vector(b))
rv <- function(a, b) { r <- RV.rtest(a, b, 0); if (is.list(r)) r$obs else r }
pt <- function(a, b) suppressWarnings(suppressMessages(protest(a, b, permutations = 0)))$t0
pcr <- function(xy, xz, yz) (xy - xz * yz) / sqrt((1 - xz^2) * (1 - yz^2))
