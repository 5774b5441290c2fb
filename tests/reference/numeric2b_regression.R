#!/usr/bin/Rscript
# Reference values for tests/resemblance/regression_test.cpp: R's lm (one model
# per response column, rows with a missing value excluded from that model and
# given NA, i.e. na.action = na.exclude), prcomp for the regression on
# principal components.
# Run: Rscript tests/reference/numeric2b_regression.R
show <- function(name, x) {
  x <- as.numeric(x)
  cat(name, " = {", paste(sprintf("%.17g", x), collapse = ", "), "};\n", sep = "")
}

cat("# Simple regression, Y = (1,3,2,5) on X = (1,2,3,4)\n")
y <- c(1, 3, 2, 5); x <- c(1, 2, 3, 4)
f <- lm(y ~ x)
show("coefficients (b0, B)", coef(f)); show("residuals", resid(f))
show("r squared", summary(f)$r.squared)

cat("# Constant predictor: lm gives NA for the slope\n")
f <- lm(y ~ c(2, 2, 2, 2)); show("coefficients", coef(f)); show("residuals", resid(f))

X <- cbind(c(1, 2, 4, 3, 6, 5), c(2, 1, 3, 5, 4, 7), c(0, 1, 1, 2, 3, 2))
Y <- cbind(c(3, 1, 4, 1, 5, 9), c(2, 7, 1, 8, 2, 8))
cat("# Two responses on three predictors\n")
for (j in 1:2) {
  f <- lm(Y[, j] ~ X)
  show(sprintf("column %d coefficients (b0, B)", j), coef(f))
  show(sprintf("column %d fitted", j), fitted(f))
  show(sprintf("column %d r squared", j), summary(f)$r.squared)
}

cat("# Missing values, 8 rows, 2 predictors: X[3,2], Y[5,1], Y[2,2], Y[7,2] missing (1-based)\n")
X8 <- cbind(c(1, 2, 4, 3, 6, 5, 8, 7), c(2, 1, 3, 5, 4, 7, 6, 9))
Y8 <- cbind(c(3, 1, 4, 1, 5, 9, 2, 6), c(2, 7, 1, 8, 2, 8, 1, 8))
X8[3, 2] <- NA; Y8[5, 1] <- NA; Y8[2, 2] <- NA; Y8[7, 2] <- NA
for (j in 1:2) {
  f <- lm(Y8[, j] ~ X8, na.action = na.exclude)
  show(sprintf("column %d coefficients (b0, B)", j), coef(f))
  show(sprintf("column %d fitted (NA = -999)", j), ifelse(is.na(fitted(f)), -999, fitted(f)))
  show(sprintf("column %d residuals (NA = -999)", j), ifelse(is.na(resid(f)), -999, resid(f)))
  show(sprintf("column %d r squared", j), summary(f)$r.squared)
}

cat("# Regression on the first 2 of 3 principal components of X\n")
for (scale in c(TRUE, FALSE)) {
  pc <- prcomp(X, scale. = scale)
  r <- resid(lm(Y ~ pc$x[, 1:2]))
  show(sprintf("pcaType %d residuals (row order)", if (scale) 2 else 1), t(r))
}
cat("# Rows 2 and 5 (1-based) with a missing predictor: PCA on pairwise\n")
cat("# correlations is not lm's; see the test for what is checked.\n")

cat("# Residual matrix: upper cells of A and B in row order\n")
A <- matrix(c(0, 0.31, 0.52, 0.12, 0.75, 0.44,
              0.31, 0, 0.27, 0.66, 0.18, 0.93,
              0.52, 0.27, 0, 0.35, 0.81, 0.24,
              0.12, 0.66, 0.35, 0, 0.58, 0.47,
              0.75, 0.18, 0.81, 0.58, 0, 0.69,
              0.44, 0.93, 0.24, 0.47, 0.69, 0), 6, byrow = TRUE)
B <- matrix(c(0, 0.22, 0.61, 0.35, 0.90, 0.41,
              0.22, 0, 0.14, 0.72, 0.33, 0.86,
              0.61, 0.14, 0, 0.29, 0.77, 0.38,
              0.35, 0.72, 0.29, 0, 0.51, 0.63,
              0.90, 0.33, 0.77, 0.51, 0, 0.57,
              0.41, 0.86, 0.38, 0.63, 0.57, 0), 6, byrow = TRUE)
a <- t(A)[lower.tri(A)]; b <- t(B)[lower.tri(B)]
f <- lm(b ~ a)
show("residuals", resid(f)); show("fitted", fitted(f))
b[4] <- NA
f <- lm(b ~ a, na.action = na.exclude)
show("residuals, cell (0,4) missing (NA = -999)", ifelse(is.na(resid(f)), -999, resid(f)))
