# Reference values for tests/resemblance/conversions_test.cpp (R 4.2).
# Run: Rscript resemblance_conversions.R > resemblance_conversions.out
options(digits = 10)
pts <- c(0, 1, 3)
D <- as.matrix(dist(pts))
J <- diag(3) - matrix(1 / 3, 3, 3)
G <- -0.5 * J %*% (D^2) %*% J
cat("9 G = -9/2 J D^2 J\n"); print(9 * G)
cat("cmdscale eigenvalue\n"); print(cmdscale(D, k = 1, eig = TRUE)$eig[1])

# Correlations of two variables with two ordination axes over 5 objects
scores <- rbind(c(1.2, -0.4, 0.3, -1.5, 0.4),
                c(0.1, 0.9, -0.8, 0.2, -0.4))
X <- rbind(c(3, 5, 4, 1, 6),    # variable 1
           c(10, 7, 8, 9, 2))   # variable 2
cat("cor(variable v, axis a): rows variables, columns axes\n")
print(cor(t(X), t(scores)))
