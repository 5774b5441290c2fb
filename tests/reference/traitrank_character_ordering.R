# Fixture C of the character ordering searches: six OTUs coded on three
# nominal traits A, B, C; four communities; E of fixture K; crisp types (the
# OTUs sharing the codes of the traits in use), no data partition, community
# resemblance option 6 (squared Euclidean distance; a divisor does not change
# a correlation), E kind 1 (Euclidean distance). r = Mantel correlation.
codes <- rbind(c(1,1,1), c(1,1,2), c(1,2,1), c(2,1,1), c(2,2,2), c(2,2,1))
colnames(codes) <- c("A", "B", "C")
W <- rbind(c(3,0,1,0,2,1), c(0,2,1,1,0,2), c(1,1,0,3,1,0), c(2,0,2,1,1,1))
E <- matrix(c(1,0, 2,1, 4,1, 5,3), nrow = 4, byrow = TRUE)
DE <- dist(E)
tab <- function(cols) {
  key <- apply(codes[, cols, drop = FALSE], 1, paste, collapse = "-")
  sapply(unique(key), function(k) rowSums(W[, key == k, drop = FALSE]))
}
D <- function(cols) dist(tab(cols))^2
r <- function(a, b) cor(as.vector(a), as.vector(b))
cat("criterion 1, forward\n")
for (s in list("A", "B", "C", c("C","A"), c("C","B"), c("C","A","B")))
  cat(" ", s, signif(r(DE, D(s)), 6), "\n")
cat("criterion 5, backward, step 0 (reference all traits): C, B, A out\n")
all <- D(c("A","B","C"))
for (s in list(c("A","B"), c("A","C"), c("B","C"))) cat(" ", s, signif(r(D(s), all), 6), "\n")
cat("step 1 (reference {A, C}): C out, A out\n")
for (s in list("A", "C")) cat(" ", s, signif(r(D(s), D(c("A","C"))), 6), "\n")
cat("criterion 6, backward, step 0: (1 - congruence of the trait out) x redundancy\n")
cong <- sapply(c("A","B","C"), function(t) signif(r(DE, D(t)), 6))
red <- c(C = signif(r(D(c("A","B")), all), 6), B = signif(r(D(c("A","C")), all), 6), A = signif(r(D(c("B","C")), all), 6))
for (t in c("C","B","A")) cat(" ", t, "out", signif((1 - cong[[t]]) * red[[t]], 6), "\n")
cat("exhaustive, criterion 1: best of each size\n")
for (s in list("A","B","C",c("A","B"),c("A","C"),c("B","C"),c("A","B","C"))) cat(" ", s, signif(r(DE, D(s)), 6), "\n")
cat("exhaustive, criterion 2: average dissimilarity between community groups (1, 1, 2, 2);\n")
cat("option 6 divides by d1 = 2^(number of traits left out)\n")
g <- c(1, 1, 2, 2)
for (s in list("A","B","C",c("A","B"),c("A","C"),c("B","C"),c("A","B","C"))) {
  M <- as.matrix(D(s)) / 2^(3 - length(s))
  cat(" ", s, signif(mean(M[g == 1, g == 2]), 6), "\n")
}
cat("redundancy with every CST its own group (the fixed number of groups above the CSTs):\n")
cat("forward from the first position (reference all traits)\n")
for (s in list("A","B","C",c("A","B"),c("A","C"),c("B","C"),c("B","A"),c("B","C","A"))) cat(" ", s, signif(r(D(s), all), 6), "\n")
