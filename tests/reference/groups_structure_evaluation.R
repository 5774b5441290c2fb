# Reference values for tests/groups/structure_evaluation_test.cpp.
# Run: Rscript tests/reference/groups_structure_evaluation.R
suppressMessages(library(vegan))
# Congruence: environment 0, 1, 3, 7 (Euclidean), community x = 0, 2, 1, 5.
e <- dist(c(0, 1, 3, 7)); x <- dist(c(0, 2, 1, 5))
m <- mantel(x, e, permutations = 0)
cat(sprintf("mantel r %.9f\n", m$statistic))
# Exact two-sided count over the 24 relabellings of the communities.
perms <- function(v) if (length(v) <= 1) list(v) else
  do.call(c, lapply(seq_along(v), function(i) lapply(perms(v[-i]), function(p) c(v[i], p))))
xm <- as.matrix(x); ex <- as.matrix(e)
r <- sapply(perms(1:4), function(p) cor(as.dist(xm[p, p]), e))
cat(sprintf("exact count |r| >= |r_obs| %d of %d, p %.6f\n",
            sum(abs(r) >= abs(m$statistic) - 1e-9), length(r), mean(abs(r) >= abs(m$statistic) - 1e-9)))
# Group divergence: d12 = 1, d34 = 2, d13 = 3, d14 = 4, d23 = 5, d24 = 6; groups 1 1 2 2.
d <- matrix(0, 4, 4); d[1, 2] <- 1; d[3, 4] <- 2; d[1, 3] <- 3; d[1, 4] <- 4; d[2, 3] <- 5; d[2, 4] <- 6
d <- d + t(d); g <- factor(c(1, 1, 2, 2))
md <- meandist(as.dist(d), g)
cat(sprintf("between-group mean %.6f\n", md[1, 2]))
a <- adonis2(as.dist(sqrt(d)) ~ g, permutations = 0)
cat(sprintf("Qb %.6f Qw %.6f Qt %.6f ratio %.6f\n", a$SumOfSqs[1], a$SumOfSqs[2], a$SumOfSqs[3],
            a$SumOfSqs[1] / a$SumOfSqs[2]))
# Nearest neighbour by hand: from 1: min(3,4)=3, 2: min(5,6)=5, 3: min(3,5)=3, 4: min(4,6)=4 -> 15/4
cat(sprintf("nearest neighbour %.6f\n", mean(c(min(d[1, 3:4]), min(d[2, 3:4]), min(d[3, 1:2]), min(d[4, 1:2])))))
# Values file of the evaluation ("%.12g"): congruence, and the redundancy of
# levels E, X, Y (y = 0, 1, 1, 4) against level 1 and against the level above.
y <- dist(c(0, 1, 1, 4))
cat(sprintf("congruence %.12g\n", cor(x, e)))
cat(sprintf("redundancy r(X,E) %.12g r(Y,E) %.12g r(Y,X) %.12g\n", cor(x, e), cor(y, e), cor(y, x)))
# Congruence of ordination axes: scores of two axes, (0, 2, 1, 5) and
# (1, 0, 0, 2); the distances on the first axis, then on both.
sc <- cbind(c(0, 2, 1, 5), c(1, 0, 0, 2))
cat(sprintf("ordination congruence 1 axis %.12g 2 axes %.12g\n", cor(dist(sc[, 1]), e), cor(dist(sc), e)))
# Correlations of ordination axes with the ecosystem variables: the same two
# axes against v1 = 0, 1, 3, 7 and v2 = 2, 0, 1, 1.
env <- cbind(v1 = c(0, 1, 3, 7), v2 = c(2, 0, 1, 1))
r5 <- cor(env, sc)
cat(sprintf("axes/variables r(v1,1) %.6g r(v1,2) %.6g r(v2,1) %.6g r(v2,2) %.6g\n",
            r5[1, 1], r5[1, 2], r5[2, 1], r5[2, 2]))
# Homogeneity of groups: six communities in groups 1 1 2 2 1 3; within group 1
# (c1, c2, c5) d12 = 1, d15 = 4, d25 = 3; within group 2 (c3, c4) d34 = 2;
# complete linkage of each group with two or more communities.
h1 <- hclust(as.dist(matrix(c(0, 1, 4, 1, 0, 3, 4, 3, 0), 3)), method = "complete")
cat(sprintf("group 1 heights %s; 2 groups %s\n", paste(h1$height, collapse = " "),
            paste(cutree(h1, k = 2), collapse = " ")))
h2 <- hclust(as.dist(matrix(c(0, 2, 2, 0), 2)), method = "complete")
cat(sprintf("group 2 heights %s; 2 groups %s\n", paste(h2$height, collapse = " "),
            paste(cutree(h2, k = 2), collapse = " ")))
