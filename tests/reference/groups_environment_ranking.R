# Independent values for the stepwise ranking of ecosystem variables.
# E: three variables over five communities; the environmental dissimilarity
# of a subset is the Euclidean distance of its standardised columns.
E <- data.frame(v1 = 1:5, v2 = c(2, 1, 4, 3, 6), v3 = c(0, 1, 1, 3, 3))
dc <- dist(c(0, 1, 3, 6, 10))                      # community resemblance, level 1
de <- function(s) dist(scale(E[, s, drop = FALSE]))
r <- function(a, b) cor(as.vector(a), as.vector(b))
fmt <- function(x) formatC(x, digits = 6, format = "g")

cat("criterion 2 (forward, against the community resemblance)\n")
for (s in list("v1", "v2", "v3", c("v1", "v2"), c("v1", "v3"), c("v1", "v2", "v3")))
  cat(fmt(r(de(s), dc)), s, "\n")

cat("criterion 1 (backward, against the set kept before)\n")
full <- de(c("v1", "v2", "v3"))
for (s in list(c("v1", "v2"), c("v1", "v3"), c("v2", "v3"))) cat(fmt(r(de(s), full)), s, "\n")
kept <- de(c("v2", "v3"))
for (s in list("v2", "v3")) cat(fmt(r(de(s), kept)), s, "\n")

# The program standardises each column to unit length (centred, sum of
# squares 1), not to unit variance: distances are those of scale() divided by
# sqrt(n - 1). Correlations do not see the factor; the criterion-3 mean does.
cat("criterion 3 (mean dissimilarity between groups 1 1 2 2 2)\n")
g <- c(1, 1, 2, 2, 2)
between <- outer(g, g, "!=")[lower.tri(diag(5))]
for (s in list("v1", "v2", "v3", c("v1", "v2"), c("v1", "v3"), c("v2", "v1"), c("v2", "v3"), c("v1", "v2", "v3"), c("v2", "v1", "v3"), c("v2", "v3", "v1")))
  cat(fmt(mean(as.vector(de(s))[between]) / sqrt(nrow(E) - 1)), s, "\n")

cat("criterion 4 (against distances on two ordination axes)\n")
sc <- cbind(c(-2, -1, 0, 1, 2), c(1, -1, 0, 1, -1))
da <- dist(sc)
for (s in list("v1", "v2", "v3", c("v1", "v2"), c("v1", "v3"), c("v1", "v2", "v3"), c("v3", "v2"), c("v3", "v1"), c("v3", "v2", "v1"), c("v3", "v1", "v2")))
  cat(fmt(r(de(s), da)), s, "\n")
cat("ten digits, criterion 2, every subset:\n")
for (s in list("v1", "v2", "v3", c("v1", "v2"), c("v1", "v3"), c("v1", "v2", "v3")))
  cat(formatC(r(de(s), dc), digits = 10, format = "g"), s, "\n")
cat("ten digits, criterion 2:", formatC(c(r(de("v1"), dc), r(de(c("v1", "v2")), dc), r(de(c("v1", "v2", "v3")), dc)), digits = 10, format = "g"), "\n")
library(vegan)
cat("bioenv size 1:", fmt(bioenv(dc, E, method = "pearson", metric = "euclidean")$models[[1]]$est), "\n")
cat("gaps: v2 of community 5 missing, raw Euclidean; a pair with nothing in common is 0\n")
d2 <- as.matrix(dist(c(2, 1, 4, 3, NA))); d2[is.na(d2)] <- 0
cat(fmt(r(as.dist(d2), dc)), "v2\n")
d12 <- as.matrix(dist(cbind(1:5, c(2, 1, 4, 3, 0)))); d12[5, ] <- d12[, 5] <- abs(5 - 1:5); d12[5, 5] <- 0
cat(fmt(r(as.dist(d12), dc)), "v1 v2\n")
