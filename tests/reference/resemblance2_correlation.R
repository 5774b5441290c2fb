# Reference values for tests/numeric/cross_products_test.cpp and
# correlation_test.cpp (R 4.2): covariances and correlations between rows
# (objects in rows, so R works on t(x)); -999 is NA with pairwise deletion.
# Run: Rscript resemblance2_correlation.R > resemblance2_correlation.out
options(digits = 10)
x <- rbind(c(1, 2, 4, 7), c(2, 1, 0, 3), c(5, 5, 6, 9))
cat("cov(t(x)): 11 12 13 22 23 33\n"); v <- cov(t(x)); print(v[upper.tri(v, diag = TRUE)][c(1, 2, 4, 3, 5, 6)])
cat("cor(t(x)): 12 13 23\n"); r <- cor(t(x)); print(c(r[1, 2], r[1, 3], r[2, 3]))
xm <- rbind(c(1, NA, 4, 7), c(2, 1, 0, 3), c(5, 5, NA, 9))
cat("pairwise cov(t(xm)): 11 12 13 22 23 33\n")
v <- cov(t(xm), use = "pairwise.complete.obs"); print(c(v[1, 1], v[1, 2], v[1, 3], v[2, 2], v[2, 3], v[3, 3]))
cat("pairwise cor(t(xm)): 12 13 23\n")
r <- cor(t(xm), use = "pairwise.complete.obs"); print(c(r[1, 2], r[1, 3], r[2, 3]))
cat("cor((1,2,3,4,5),(2,1,4,3,5)) and centred cross product\n")
a <- c(1, 2, 3, 4, 5); b <- c(2, 1, 4, 3, 5); print(c(cor(a, b), sum((a - mean(a)) * (b - mean(b)))))
cat("cor over common pairs of (1,NA,3,4,6),(2,5,NA,8,7)\n"); print(cor(c(1, 4, 6), c(2, 8, 7)))
# Spearman without tie correction: 1 - 6 d^2 / (n^3 - n) on midranks
sp <- function(a, b) { n <- length(a); 1 - 6 * sum((rank(a) - rank(b))^2) / (n^3 - n) }
cat("Spearman (no tie correction) of (1,1,2),(1,2,3); (3,1,4,1,5),(9,2,6,5,3); cor(spearman) of the latter\n")
print(c(sp(c(1, 1, 2), c(1, 2, 3)), sp(c(3, 1, 4, 1, 5), c(9, 2, 6, 5, 3)), cor(c(3, 1, 4, 1, 5), c(9, 2, 6, 5, 3), method = "spearman")))
