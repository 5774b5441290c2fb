# Reference values for tests/resemblance/distances_test.cpp (R 4.2, vegan).
# -999 is NA. With NA, dist() rescales the sum by p / used; the library does
# not, so the missing-value pairs are also worked out by hand below.
# Run: Rscript resemblance_distances.R > resemblance_distances.out
library(vegan)
options(digits = 10)
x <- matrix(c(1, 4, 0, 2,
              3, 1, 2, 2,
              0, 0, 5, 1,
              2, 6, 1, 0), 4, byrow = TRUE)
cat("euclidean\n"); print(as.matrix(dist(x)))
cat("manhattan\n"); print(as.matrix(dist(x, "manhattan")))
cat("bray\n"); print(as.matrix(vegdist(x, "bray")))
cat("chord = euclidean of decostand normalize\n")
print(as.matrix(dist(decostand(x, "normalize"))))
cat("euclidean over columns 1 and 3 only\n"); print(as.matrix(dist(x[, c(1, 3)])))

m <- rbind(c(0, NA, 3), c(4, 1, 0))
cat("rows (0,NA,3),(4,1,0): euclidean unscaled, dist(), manhattan unscaled, dist()\n")
print(c(sqrt(4^2 + 3^2), as.numeric(dist(m)), 4 + 3, as.numeric(dist(m, "manhattan"))))

b <- rbind(c(-2, 1, 3), c(0, 4, -1))
cat("bray with negatives = vegdist(x - min(x))\n"); print(as.numeric(vegdist(b - min(b), "bray")))

cat("chord (1,1),(1,0)\n"); print(as.numeric(dist(decostand(rbind(c(1, 1), c(1, 0)), "normalize"))))

cy <- rbind(c(2, 5, 1, 3), c(4, 1, 3, 3))
cat("CYD = vegdist cao / ln 10\n"); print(as.numeric(vegdist(cy, "cao")) / log(10))
cat("CYD by the formula\n")
a <- cy[1, ]; bb <- cy[2, ]; t <- a + bb
print(sum((t * log10(t / 2) - a * log10(bb) - bb * log10(a)) / t) / sum(a >= 1 | bb >= 1))
