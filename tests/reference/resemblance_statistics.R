# Reference values for tests/resemblance/statistics_test.cpp and
# centring_adjustments_test.cpp (R 4.2, vegan). -999 in the C++ fixtures is NA here.
# Run: Rscript resemblance_statistics.R > resemblance_statistics.out
library(vegan)
options(digits = 10)
p <- function(label, v) cat(label, ":", format(v, digits = 10), "\n")

# Basic statistics
x <- c(1, 2, 4, 8)
p("MeanStDev(1,2,4,8) mean sd", c(mean(x), sd(x)))
p("Moment3(1,2,4,8)", mean((x - mean(x))^3))
y <- c(2, NA, 3, 7)
p("SumOfSquaresDev(2,-999,3,7)", sum((y - mean(y, na.rm = TRUE))^2, na.rm = TRUE))
p("Variance(2,-999,3,7)", var(y, na.rm = TRUE))
p("MeanStDev_NonZero(0,2,-1,4) mean sd", c(mean(c(2, 4)), sd(c(2, 4))))
m <- matrix(c(1, 2, 4, 3, 5, 9, 0, 1, 8), 3, byrow = TRUE)
p("colMeans", colMeans(m)); p("rowMeans", rowMeans(m))
p("MatrixVarianceRows", sum(apply(m, 1, var)))
p("MatrixVarianceCols", sum(apply(m, 2, var)))

# Centring and standardisation of the row (1, NA, 3)
r <- c(1, NA, 3)
p("CorrAdj(1,NA,3) = scale/sqrt(m-1)", scale(r)[, 1] / sqrt(sum(!is.na(r)) - 1))
c0 <- r - mean(r, na.rm = TRUE)
p("ZStd(1,NA,3) population sd over p=3", c0 / sqrt(sum(c0^2, na.rm = TRUE) / 3))
p("CenterRowsCovMV(1,2,3)", (1:3 - 2) / sqrt(2))

# Adjustments of a matrix with one missing cell
a <- matrix(c(2, NA, 6, 1,
              0, 3, 1, 4,
              5, 2, 2, 1), 3, byrow = TRUE)
cat("decostand total (rows)\n"); print(decostand(a, "total", na.rm = TRUE))
cat("decostand total (cols)\n"); print(decostand(a, "total", MARGIN = 2, na.rm = TRUE))
cat("decostand hellinger (rows)\n"); print(decostand(a, "hellinger", na.rm = TRUE))
cat("decostand hellinger (cols)\n"); print(decostand(a, "hellinger", MARGIN = 2, na.rm = TRUE))
cat("decostand range (cols)\n"); print(decostand(a, "range", na.rm = TRUE))
cat("decostand normalize (rows)\n"); print(decostand(a, "normalize", na.rm = TRUE))
cat("decostand normalize (cols)\n"); print(decostand(a, "normalize", MARGIN = 2, na.rm = TRUE))
cat("CorrAdj columns = scale/sqrt(m-1)\n")
print(sweep(scale(a), 2, sqrt(colSums(!is.na(a)) - 1), "/"))

# Chi-square deviations (p_ij - p_i. p_.j) / sqrt(p_i. p_.j) of a complete table
t <- matrix(c(10, 2, 3,
              4, 6, 1,
              0, 5, 9), 3, byrow = TRUE)
P <- t / sum(t); ri <- rowSums(P); cj <- colSums(P)
cat("chi-square deviations\n"); print((P - outer(ri, cj)) / sqrt(outer(ri, cj)))
# The same table with one missing cell: totals over present cells
tm <- t; tm[2, 3] <- NA
Pm <- tm / sum(tm, na.rm = TRUE)
ri <- rowSums(Pm, na.rm = TRUE); cj <- colSums(Pm, na.rm = TRUE)
cat("chi-square deviations, missing (2,3)\n"); print((Pm - outer(ri, cj)) / sqrt(outer(ri, cj)))
