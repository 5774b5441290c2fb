# Reference values for tests/resemblance/matrix_comparison_test.cpp (R 4.2,
# vegan). A triangle is given row by row (R's dist order); -999 is NA.
# Run: Rscript resemblance2_matrix_comparison.R > resemblance2_matrix_comparison.out
suppressMessages(library(vegan))
options(digits = 10)
tri <- function(v, n) { m <- matrix(0, n, n); m[lower.tri(m)] <- v; as.dist(m) }
# 5 x 5 fixture, upper rows (1,2,3,4 / 3,2,5 / 4,1 / 2) etc.
x <- c(1, 2, 3, 4, 3, 2, 5, 4, 1, 2)
y <- c(2, 1, 4, 3, 2, 3, 6, 5, 2, 1)
z <- c(3, 1, 1, 2, 2, 4, 1, 3, 3, 2)
dx <- tri(x, 5); dy <- tri(y, 5); dz <- tri(z, 5)
cat("triangles (1,2,3),(2,4,7): r\n"); print(cor(c(1, 2, 3), c(2, 4, 7)))
cat("r(xy) = mantel statistic, r(xy.z) = mantel.partial statistic\n")
print(c(cor(x, y), mantel(dx, dy, permutations = 0)$statistic, mantel.partial(dx, dy, dz, permutations = 0)$statistic))
cat("stress 1 - r^2, Kruskal stress, sum |x - y|, euclidean, chord, cov\n")
r <- cor(x, y)
print(c(1 - r^2, sqrt(sum((x - y)^2) / sum(((x + y) / 2)^2)), sum(abs(x - y)), sqrt(sum((x - y)^2)),
        sqrt(sum((x / sqrt(sum(x^2)) - y / sqrt(sum(y^2)))^2)), cov(x, y)))
cat("rank corr without tie correction; mantel spearman; cosine\n")
m <- length(x)
print(c(1 - 6 * sum((rank(x) - rank(y))^2) / (m^3 - m), mantel(dx, dy, method = "spearman", permutations = 0)$statistic,
        sum(x * y) / sqrt(sum(x^2) * sum(y^2))))
cat("x with a -999 in its first pair: r over complete pairs\n")
xm <- x; xm[1] <- NA; print(cor(xm, y, use = "complete.obs"))
# Double zeros: pairs where both are 0 are left out
a <- c(0, 1, 0, 3, 2, 0); b <- c(0, 2, 0.5, 2, 4, 0)
cat("corr without double zeros of a, b; its Sab, Saa, Sbb\n")
k <- !(a == 0 & b == 0); aa <- a[k] - mean(a[k]); bb <- b[k] - mean(b[k])
print(c(cor(a[k], b[k]), sum(aa * bb), sum(aa^2), sum(bb^2)))
