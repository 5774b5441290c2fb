# Reference values for tests/resemblance/rao_test.cpp (R 4.2, ade4, vegan).
# Rao's Q = p' D p. ade4::divc computes sum p_i p_j d_ij^2 / 2, so it is given
# dis = sqrt(2 d).
# Run: Rscript resemblance_rao.R > resemblance_rao.out
library(ade4); library(vegan)
options(digits = 10)
rao <- function(x, d) { p <- x / sum(x); as.numeric(t(p) %*% d %*% p) }
s <- matrix(c(1, 0.4, 0.4, 1), 2)
cat("p = (0.5,0.5), s = 0.4: Q, Q with sqrt, divc\n")
print(c(rao(c(1, 1), 1 - s), rao(c(1, 1), sqrt(1 - s)),
        divc(data.frame(c1 = c(1, 1)), as.dist(sqrt(2 * (1 - s))))[1, 1]))
cat("Gini-Simpson of (1,1,2)\n"); print(diversity(c(1, 1, 2), "simpson"))

# Four OTUs, upper-triangle similarities; community (2, 0, 1, 3)
S <- matrix(c(1.0, 0.2, 0.5, 0.9,
              0.2, 1.0, 0.3, 0.6,
              0.5, 0.3, 1.0, 0.1,
              0.9, 0.6, 0.1, 1.0), 4, byrow = TRUE)
x <- c(2, 0, 1, 3)
cat("four OTUs: 1 - s, sqrt(1 - s), as dissimilarities d = S\n")
print(c(rao(x, 1 - S), rao(x, sqrt(1 - S)), rao(x, S)))
cat("divc with dis = sqrt(2 (1 - s))\n")
print(divc(data.frame(c1 = x), as.dist(sqrt(2 * (1 - S))))[1, 1])
# OTU 3 missing (-999): left out of the total and of every pair
cat("OTU 3 missing, 1 - s\n"); print(rao(x[-3], (1 - S)[-3, -3]))
# Resemblance (1,4) missing: pairs (1,4) and (4,1) removed, total unchanged
d <- 1 - S; d[1, 4] <- d[4, 1] <- 0
cat("resemblance (1,4) missing, 1 - s\n"); print(rao(x, d))
