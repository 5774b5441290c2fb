# Reference values for tests/resemblance/ordination_test.cpp (R 4.2):
# principal coordinates by cmdscale, component scores by prcomp divided by
# sqrt(n - 1) (the dispatcher scales variables to unit length, not to unit
# variance), scores on the eigenvectors of a cross-product matrix, and the
# correspondence-analysis scaling worked out from its definition. Signs of
# axes are arbitrary: compare absolute values.
# Run: Rscript resemblance2_ordination.R > resemblance2_ordination.out
options(digits = 10)
cat("PCoA of points 0, 1, 3: eigenvalue and coordinates\n")
pc <- cmdscale(dist(c(0, 1, 3)), k = 1, eig = TRUE); print(c(pc$eig[1], pc$points[, 1]))
pts <- rbind(c(0, 0), c(1, 0), c(0, 2), c(3, 1), c(2, 2))
pc <- cmdscale(dist(pts), k = 2, eig = TRUE)
cat("PCoA of 5 points in the plane: eigenvalues 1, 2; coordinates axis 1, axis 2\n")
print(pc$eig[1:2]); print(pc$points[, 1]); print(pc$points[, 2])
X <- rbind(c(1, 2, 4, 3, 6, 5), c(2, 1, 3, 5, 4, 7), c(0, 1, 1, 2, 3, 2))  # 3 variables x 6 objects
cat("correlations between the variables by rows\n"); print(cor(t(X)))
cat("code 17 scores (prcomp scale.=TRUE / sqrt(5)), axes 1..3 by rows; eigenvalues\n")
p <- prcomp(t(X), scale. = TRUE); print(t(p$x / sqrt(5))); print(p$sdev^2)
cat("code 22 scores (prcomp / sqrt(5)) with the covariance matrix, by rows; eigenvalues\n")
p <- prcomp(t(X)); print(t(p$x / sqrt(5))); print(p$sdev^2); print(cov(t(X)))
cat("code 1 scores on the eigenvectors of X X', by rows; eigenvalues\n")
e <- eigen(X %*% t(X), symmetric = TRUE); print(t(e$vectors) %*% X); print(e$values)
# Correspondence-analysis scaling of a table Y (3 rows x 4 columns) with the
# symmetric matrix Q of its chi-square deviations between rows: row scores
# v_k sqrt(G / r_i), column scores sum_i y_ij v_ki sqrt(G / r_i) / (sqrt(l_k) c_j).
Y <- rbind(c(4, 1, 0, 2), c(1, 3, 2, 0), c(0, 2, 5, 1))
G <- sum(Y); r <- rowSums(Y); cc <- colSums(Y)
D <- (Y / G - outer(r, cc) / G^2) / sqrt(outer(r, cc) / G^2)
Q <- D %*% t(D)
cat("Q by rows\n"); print(Q)
e <- eigen(Q, symmetric = TRUE)
k <- sum(100 * e$values / sum(e$values[e$values > 0]) > 1e-6)
rs <- t(e$vectors[, 1:k]) * matrix(sqrt(G / r), k, 3, byrow = TRUE)
cs <- (rs %*% Y) / outer(sqrt(e$values[1:k]), cc)
cat("axes retained, eigenvalues, row scores by axis, column scores by axis\n"); print(k); print(e$values[1:k]); print(rs); print(cs)
