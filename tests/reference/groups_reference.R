# Reference values for tests/groups/ (R 4.2, vegan 2.6).
# Run: Rscript groups_reference.R > groups_reference.out
suppressMessages(library(vegan))
options(digits = 10)

# Points shared with the tests: the MINSTD generator (x <- 48271 x mod 2^31 - 1,
# value x / (2^31 - 1)), exact in double in both languages.
minstd <- function(n, seed) {
  x <- seed; out <- numeric(n)
  for (k in 1:n) { x <- (x * 48271) %% 2147483647; out[k] <- x / 2147483647 }
  out
}
X40 <- matrix(10 * minstd(120, 12345), ncol = 3, byrow = TRUE)

# Members of every merge of an hclust object, as sets of object numbers.
merge_sets <- function(h) {
  sets <- list()
  for (k in seq_len(nrow(h$merge))) {
    part <- function(v) if (v < 0) -v else sets[[v]]
    sets[[k]] <- sort(c(part(h$merge[k, 1]), part(h$merge[k, 2])))
  }
  sets
}
# A set as a bit mask (bit i - 1 for object i), printed as an exact integer.
mask <- function(s) sprintf("%.0f", sum(2^(s - 1)))
within_ss <- function(X, s) sum(scale(X[s, , drop = FALSE], scale = FALSE)^2)

cat("== hclust on 40 points: per merge the member mask and the height\n")
for (m in c("ward.D2", "single", "complete", "average", "mcquitty")) {
  h <- hclust(dist(X40), m)
  s <- merge_sets(h)
  cat(m, "\n")
  for (k in seq_along(s)) {
    extra <- if (m == "ward.D2") sprintf(" level %.10g criterion %.10g", within_ss(X40, s[[k]]), h$height[k]^2 / 2) else ""
    cat(sprintf("{%sULL, %.10g},%s\n", mask(s[[k]]), h$height[k], extra))
  }
}
cat("== cutree of ward.D2 and average, k = 2, 3, 5, 10, 20, 39\n")
for (m in c("ward.D2", "average")) {
  h <- hclust(dist(X40), m)
  for (k in c(2, 3, 5, 10, 20, 39)) cat(m, k, ":", paste(cutree(h, k), collapse = ", "), "\n")
}

cat("== x = 0 1 3 7 8, ward.D2: level (group SS) and criterion (height^2 / 2)\n")
x <- matrix(c(0, 1, 3, 7, 8))
h <- hclust(dist(x), "ward.D2")
for (k in 1:4) { s <- merge_sets(h)[[k]]; cat(paste(s, collapse = " "), ":", within_ss(x, s), h$height[k]^2 / 2, "\n") }

cat("== five objects: single, complete, average, mcquitty heights\n")
D5 <- matrix(0, 5, 5)
D5[1, 2] <- 2; D5[1, 3] <- 6; D5[1, 4] <- 10; D5[1, 5] <- 9; D5[2, 3] <- 5
D5[2, 4] <- 9; D5[2, 5] <- 8; D5[3, 4] <- 4; D5[3, 5] <- 5; D5[4, 5] <- 3
D5 <- as.dist(t(D5))
for (m in c("single", "complete", "average", "mcquitty")) {
  h <- hclust(D5, m); cat(m, ":", h$height, "\n")
}
cat("average on squared distances, then square roots:", sqrt(hclust(D5^2, "average")$height), "\n")
cat("centroid on squared distances of x = 0 1 3 7 8, square roots:",
    sqrt(hclust(dist(x)^2, "centroid")$height), "\n")

cat("== adonis2, four objects, d12=1 d34=2 d13=3 d14=4 d23=5 d24=6\n")
M4 <- matrix(0, 4, 4)
M4[1, 2] <- 1; M4[3, 4] <- 2; M4[1, 3] <- 3; M4[1, 4] <- 4; M4[2, 3] <- 5; M4[2, 4] <- 6
d4 <- as.dist(t(M4))
grp <- factor(c(1, 1, 2, 2))
print(adonis2(d4 ~ grp, permutations = 0))
P8 <- matrix(c(7, 0, -4, 7, -2, 1, -1, 8, -3, 7, -3, 1, 2, 6, 0, 1), ncol = 2, byrow = TRUE)
A <- factor(c(1, 1, 1, 1, 2, 2, 2, 2)); B <- factor(c(1, 2, 1, 2, 1, 2, 1, 2)); C <- factor(c(1, 1, 2, 2, 1, 1, 2, 2))
cat("== adonis2, balanced 2 x 2 (8 points)\n")
print(adonis2(dist(P8) ~ A * B, by = "terms", permutations = 0))
cat("== without point 8: sequential (A * B) and marginal (B alone)\n")
print(adonis2(dist(P8[-8, ]) ~ A[-8] * B[-8], by = "terms", permutations = 0))
print(adonis2(dist(P8[-8, ]) ~ B[-8], permutations = 0))

cat("== residuals of the 8 points\n")
cat("y ~ A\n"); print(resid(lm(P8 ~ A)))
cat("y ~ A + B\n"); print(resid(lm(P8 ~ A + B)))
cat("y ~ A + B + C minus the grand mean (the three-factor form adds it once, lm twice)\n")
print(resid(lm(P8 ~ A + B + C)) - matrix(colMeans(P8), 8, 2, byrow = TRUE))

cat("== eigen of the cross products of x = 1 2 3 4, y = 2 1 4 3\n")
xv <- c(1, 2, 3, 4); yv <- c(2, 1, 4, 3)
e <- eigen(matrix(c(sum(xv * xv), sum(xv * yv), sum(xv * yv), sum(yv * yv)), 2))
print(e$values); print(e$vectors)
cat("1 - |r| of centred unit rows:", 1 - abs(cor(xv, yv)), "\n")

cat("== hierarchical factorial clustering of 5 rows (a direct transcription)\n")
H <- matrix(c(1, 2, 3, 4, 5,
              2, 4, 6, 8, 11,
              5, 3, 4, 1, 2,
              0, 1, 0, 2, 1,
              3, 1, 4, 1, 5), nrow = 5, byrow = TRUE)
Y <- t(apply(H, 1, function(r) { r <- r - mean(r); r / sqrt(sum(r^2)) }))
pair_eigen <- function(u, v) eigen(matrix(c(sum(u * u), sum(u * v), sum(u * v), sum(v * v)), 2), symmetric = TRUE)
active <- 1:5; groups <- as.list(1:5)
for (step in 1:4) {
  best <- Inf
  for (i in seq_along(active)) for (j in seq_along(active)) if (i < j) {
    l2 <- pair_eigen(Y[active[i], ], Y[active[j], ])$values[2]
    if (l2 < best) { best <- l2; a <- active[i]; b <- active[j] }
  }
  e <- pair_eigen(Y[a, ], Y[b, ])
  comp <- Y[a, ] * e$vectors[1, 1] + Y[b, ] * e$vectors[2, 1]
  groups[[a]] <- c(groups[[a]], groups[[b]])
  cat(sprintf("step %d: members %s level %.10g criterion %.10g |component1| %.10g\n", step,
              paste(groups[[a]], collapse = " "), e$values[2], e$values[1], sqrt(sum(comp^2))))
  Y[a, ] <- comp; active <- setdiff(active, b)
}
