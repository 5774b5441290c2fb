# Reference values for tests/resemblance/gower_test.cpp (R 4.2, cluster).
# daisy(metric = "gower") returns 1 - s. The double-absence option 0 is
# type = list(asymm = ...), option 1 is symm. An ordinal trait is passed as the
# numeric column rank(x, na.last = "keep") (the library ranks ordinal traits
# by midranks of the present values). -999 is NA.
# Run: Rscript resemblance_gower.R > resemblance_gower.out
library(cluster)
s <- function(d) round(1 - as.matrix(d), 6)

f1 <- data.frame(q = c(1, 3, 5), nom = factor(c(1, 1, 2)), bin = c(0, 0, 1))
cat("Fixture 1, opt 0\n"); print(s(daisy(f1, "gower", type = list(asymm = "bin"))))
cat("Fixture 1, opt 1\n"); print(s(daisy(f1, "gower", type = list(symm = "bin"))))
cat("Fixture 1, opt 1, weights (2,1,1)\n")
print(s(daisy(f1, "gower", type = list(symm = "bin"), weights = c(2, 1, 1))))

bin <- c(1, 0, 1, 1, 0, 0)
nom <- factor(c(1, 2, 1, 3, 2, 1))
q1 <- c(2, 3.5, 7, 1, 4, 5.5)
ord <- c(1, 2, 2, 3, 3, 3)
q2 <- c(10, NA, 14, 18, NA, 11)
f2 <- data.frame(bin, nom, q1, ordr = rank(ord, na.last = "keep"), q2)
cat("Fixture 2, opt 1\n"); print(s(daisy(f2, "gower", type = list(symm = "bin"))))
cat("Fixture 2, opt 0\n"); print(s(daisy(f2, "gower", type = list(asymm = "bin"))))
cat("Fixture 2, opt 1, weights (1, 2, 0.5, 1, 3)\n")
print(s(daisy(f2, "gower", type = list(symm = "bin"), weights = c(1, 2, 0.5, 1, 3))))
cat("Fixture 2, ordinal alone (midranks)\n")
print(s(daisy(data.frame(o = rank(ord)), "gower")))
cat("Fixture 2 without the ordinal trait, opt 0 (GowerMV ignores ordinal traits)\n")
print(s(daisy(f2[, -4], "gower", type = list(asymm = "bin"))))
