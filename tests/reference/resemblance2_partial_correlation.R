# Reference values for tests/resemblance/partial_correlation_test.cpp (R 4.2):
# partial correlations from the inverse of the correlation matrix of the
# variables involved, -P[1,2] / sqrt(P[1,1] P[2,2]).
# Run: Rscript resemblance2_partial_correlation.R > resemblance2_partial_correlation.out
options(digits = 10)
R <- matrix(c(1.0, 0.6, 0.3, 0.2,
              0.6, 1.0, 0.5, 0.1,
              0.3, 0.5, 1.0, 0.4,
              0.2, 0.1, 0.4, 1.0), 4, byrow = TRUE)
pc <- function(v) { P <- solve(R[v, v]); -P[1, 2] / sqrt(P[1, 1] * P[2, 2]) }
cat("r(01.2), r(01.23), r(03.12)\n"); print(c(pc(c(1, 2, 3)), pc(c(1, 2, 3, 4)), pc(c(1, 4, 2, 3))))
cat("inverse of rows (4,2),(7,6) and of R[1:3,1:3] by rows\n"); print(solve(matrix(c(4, 2, 7, 6), 2, byrow = TRUE)))
print(solve(R[1:3, 1:3]))
