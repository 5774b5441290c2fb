# Reference values of the redundancy analysis (resemblance/redundancy.hpp,
# ui/rda.hpp): vegan::rda on the fixture of tests/resemblance/redundancy_test.cpp.
# Run: Rscript numeric_redundancy.R > numeric_redundancy.out
suppressPackageStartupMessages(library(vegan))
options(digits = 10)
Y <- cbind(c(1, 3, 2, 5, 4, 6), c(2, 2, 3, 1, 5, 4), c(0, 1, 1, 2, 3, 5))
X <- cbind(x1 = c(1, 2, 3, 4, 5, 6), x2 = c(2, 1, 3, 5, 4, 7))
n <- nrow(Y)
fit <- rda(Y ~ ., data = as.data.frame(X))
lambda <- fit$CCA$eig
cat("canonical eigenvalues", lambda, "\n")
cat("total variance", fit$tot.chi, "\n")
cat("proportions", lambda / fit$tot.chi, "\n")
cat("score correlations", spenvcor(fit), "\n")
# Scores of the units: F (space of X) and G (space of Y), unscaled.
F <- sweep(fit$CCA$u, 2, sqrt((n - 1) * lambda), "*")
G <- sweep(fit$CCA$wa, 2, sqrt((n - 1) * lambda), "*")
cat("F axis 1", F[, 1], "\n")
cat("F axis 2", F[, 2], "\n")
cat("G axis 1", G[, 1], "\n")
cat("G axis 2", G[, 2], "\n")
cat("cor(X, G) x1", cor(X, fit$CCA$wa)[1, ], "\n")
cat("cor(X, G) x2", cor(X, fit$CCA$wa)[2, ], "\n")
bp <- scores(fit, display = "bp", scaling = 1)
cat("biplot x1", bp[1, ], "\n")
cat("biplot x2", bp[2, ], "\n")
cat("non-canonical eigenvalues", fit$CA$eig, "\n")
cat("pca eigenvalues", eigen(cov(Y))$values, "\n")
Yc <- scale(Y, scale = FALSE)
cat("pca scores axis 1", (Yc %*% eigen(cov(Y))$vectors)[, 1], "\n")
# Regression coefficients and fitted values.
Xc <- scale(X, scale = FALSE)
B <- solve(t(Xc) %*% Xc, t(Xc) %*% Yc)
cat("B row 1", B[1, ], "\n")
cat("B row 2", B[2, ], "\n")
# One response, one explanatory variable.
f1 <- rda(c(1, 3, 2, 5) ~ c(1, 2, 3, 4))
cat("one response eigenvalue", f1$CCA$eig, "proportion", f1$CCA$eig / f1$tot.chi,
    "correlation", spenvcor(f1), "\n")
