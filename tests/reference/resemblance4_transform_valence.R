# Reference values for tests/resemblance/transformations_test.cpp,
# valence_test.cpp and communality_test.cpp.
# Run: Rscript tests/reference/resemblance4_transform_valence.R
suppressMessages(library(vegan))
options(digits = 10)
show <- function(title, m) { cat(title, "\n"); print(signif(m, 10)) }

x <- matrix(c(1, 0, 4,
              2, 3, 1,
              5, 1, 2,
              0, 6, 3), nrow = 4, byrow = TRUE)
n <- nrow(x); p <- ncol(x)
classes <- function(v, k) as.integer(cut(v, breaks = seq(min(v), max(v), length.out = k + 1), include.lowest = TRUE))

# Column options
show("column 1 (total)", decostand(x, "total", MARGIN = 2))
show("column 2 (centred / sqrt(n - 1))", scale(x, scale = FALSE) / sqrt(n - 1))
show("column 3 (centred)", scale(x, scale = FALSE))
show("column 4 (normalize)", decostand(x, "normalize", MARGIN = 2))
show("column 5 (centred, normalize)", decostand(scale(x, scale = FALSE), "normalize", MARGIN = 2))
show("column 7 (range)", decostand(x, "range", MARGIN = 2))
show("column 8 (3 classes)", apply(x, 2, classes, k = 3))
show("column 9 (ranks)", apply(x, 2, rank, na.last = "keep"))
show("column 10 (hellinger)", decostand(x, "hellinger", MARGIN = 2))
# Row options
show("row 1 (total)", decostand(x, "total", MARGIN = 1))
show("row 2 (centred / sqrt(p - 1))", t(scale(t(x), scale = FALSE)) / sqrt(p - 1))
show("row 3 (centred)", t(scale(t(x), scale = FALSE)))
show("row 4 (normalize)", decostand(x, "normalize", MARGIN = 1))
show("row 5 (centred, normalize)", decostand(t(scale(t(x), scale = FALSE)), "normalize", MARGIN = 1))
show("row 6 and column 6 of the double member (chi-square residuals / sqrt(N))",
     suppressWarnings(chisq.test(x)$residuals) / sqrt(sum(x)))
show("row 7 (x / (max - min), origin kept)", x / apply(x, 1, function(r) max(r) - min(r)))
show("row 8 (2 classes)", t(apply(x, 1, classes, k = 2)))
show("row 9 (ranks)", t(apply(x, 1, rank)))
show("row 10 (hellinger)", decostand(x, "hellinger", MARGIN = 1))
show("scalar 2 then column 1", decostand(sqrt(x), "total", MARGIN = 2))
show("scalar 1 then row 3", t(scale(t(1 * (x > 0)), scale = FALSE)))

# Renyi entropies (natural logarithms)
scales <- c(0.5, 1, 2)
show("renyi (1, 1, 2)", renyi(c(1, 1, 2), scales = scales, hill = FALSE))
show("renyi (1, 1, 1, 1)", renyi(c(1, 1, 1, 1), scales = scales, hill = FALSE))
sp <- matrix(c(1, 1, 0, 0,
               1, 0, 1, 0,
               1, 1, 1, 1), nrow = 3, byrow = TRUE)
r <- rowSums(sp); cc <- colSums(sp)
for (a in c(1, 2)) {
  cat("alpha", a, "\n")
  cat("  local valence     ", renyi(r, scales = a, hill = FALSE), "\n")
  cat("  floristic valence ", renyi(cc, scales = a, hill = FALSE) / ncol(sp), "\n")
  cat("  local invalence   ", renyi(ncol(sp) - r, scales = a, hill = FALSE), "\n")
  cat("  floristic invalence", renyi(nrow(sp) - cc, scales = a, hill = FALSE) / ncol(sp), "\n")
  cat("  distinctiveness   ", sum(sapply(r, function(k) renyi(c(k, ncol(sp) - k), scales = a, hill = FALSE))), "\n")
  cat("  florulas A B A A  ", renyi(c(3, 1, 0, 0), scales = a, hill = FALSE), "\n")
}

# Communalities: variables in rows
A <- matrix(c(2, 4, 3, 5, 7, 6,
              1, 3, 0, 4, 5, 2,
              0, 1, 2, 0, 3, 4), nrow = 3, byrow = TRUE)
C <- cov(t(A))
show("communalities", 1 - 1 / (diag(C) * diag(solve(C))))
d <- as.data.frame(t(A))
cat("lm R^2:", summary(lm(V1 ~ V2 + V3, d))$r.squared, summary(lm(V2 ~ V1 + V3, d))$r.squared,
    summary(lm(V3 ~ V1 + V2, d))$r.squared, "\n")
# The same variables with a fourth that has a single present observation
# (dropped) and a fifth with too few observations > 0 to come first.
C2 <- cov(t(A[1:2, ]))
show("communalities of the first two variables", 1 - 1 / (diag(C2) * diag(solve(C2))))
