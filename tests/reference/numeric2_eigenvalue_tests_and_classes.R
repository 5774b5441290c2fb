# Reference values for tests/numeric/eigenvalue_tests_test.cpp and
# tests/numeric/classes_test.cpp.  Run: Rscript numeric2_eigenvalue_tests_and_classes.R
options(digits = 17)

# Bartlett's statistic u = (q ln(mean) - sum ln e) (n - (2p + 11)/6) over
# eigenvalues k..p; a non-positive eigenvalue counts as 1e-10; P is the upper
# chi-square tail with (a - k)(a - k + 3)/2 degrees of freedom.
bartlett <- function(e, k, n, p, a) {
  x <- e[k:p]
  x[x <= 0] <- 1e-10
  q <- p - k + 1
  u <- (q * log(mean(x)) - sum(log(x))) * (n - (2 * p + 11) / 6)
  df <- (a - k) * (a - k + 3) / 2
  c(u = u, df = df, P = pchisq(u, df, lower.tail = FALSE))
}
print(bartlett(c(4, 2, 1.5, 0.5), k = 2, n = 10, p = 4, a = 4))
print(bartlett(c(3, 2, 0), k = 2, n = 8, p = 3, a = 3))
print(bartlett(c(5, 3, 3, 3), k = 2, n = 12, p = 4, a = 4))

# Equal-width classes (a, b]: cut(include.lowest = TRUE) and
# hist(right = TRUE, include.lowest = TRUE) on the breaks min + c (max - min)/k.
x <- c(0.3, 2.7, 1.1, 5.0, 4.2, 2.5, 3.9, 0.3, 1.25, 3.0)
k <- 4
breaks <- seq(min(x), max(x), length.out = k + 1)
print(as.integer(cut(x, breaks, include.lowest = TRUE, right = TRUE, labels = FALSE)))
print(hist(x, breaks = breaks, right = TRUE, include.lowest = TRUE, plot = FALSE)$counts)
print(breaks[-1])
