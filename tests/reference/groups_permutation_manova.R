# Reference values for the group-difference statistics and the permutation
# analysis of variance (tests/groups/permutation_manova_test.cpp,
# tests/groups/group_difference_test.cpp). Run: Rscript groups_permutation_manova.R
suppressPackageStartupMessages(library(vegan))
options(digits = 15)
show <- function(name, x) cat(name, ":", format(x, digits = 15), "\n")

# Four objects: d12 = 1, d34 = 2, d13 = 3, d14 = 4, d23 = 5, d24 = 6.
m <- matrix(0, 4, 4)
m[1, 2] <- 1; m[3, 4] <- 2; m[1, 3] <- 3; m[1, 4] <- 4; m[2, 3] <- 5; m[2, 4] <- 6
m <- m + t(m)
d <- as.dist(m)
g <- factor(c(1, 1, 2, 2))
a <- adonis2(d ~ g, permutations = 0)
show("four SumOfSqs (Qb, Qw, Qt)", a$SumOfSqs)
show("four adonis F", a$F[1])
show("four anosim R", anosim(d, g, permutations = 0)$statistic)
show("four mrpp weight 1", mrpp(d, g, permutations = 0, weight.type = 1)$delta)
show("four mrpp d^2 weight 2", mrpp(as.dist(m^2), g, permutations = 0, weight.type = 2)$delta)
show("four mrpp groups 1112 (vegan drops the singleton)", mrpp(d, factor(c(1, 1, 1, 2)), permutations = 0, weight.type = 1)$delta)

# Ties: d12 = 1, d13 = 2, d14 = 2, d23 = 2, d24 = 3, d34 = 1, groups 1 2 1 2.
t4 <- matrix(0, 4, 4)
t4[1, 2] <- 1; t4[1, 3] <- 2; t4[1, 4] <- 2; t4[2, 3] <- 2; t4[2, 4] <- 3; t4[3, 4] <- 1
t4 <- t4 + t(t4)
show("ties anosim R", anosim(as.dist(t4), factor(c(1, 2, 1, 2)), permutations = 0)$statistic)

# F and likelihood ratio of one variable.
x <- c(1, 2, 4, 6)
show("F x=1,2,4,6", anova(lm(x ~ factor(c(1, 1, 2, 2))))$`F value`[1])
show("LR 4 ln(SST/SSW)", 4 * log(sum((x - mean(x))^2) / (0.25 + 0.25 + 1 + 1)))
# Two variables, the second with a missing value (object 3): F over the
# present objects only, summed.
y <- c(3, 5, NA, 10)
yy <- y[!is.na(y)]; gy <- factor(c(1, 1, 2))
fy <- anova(lm(yy ~ gy))$`F value`[1]
show("F_SUM of x and y (y[3] missing)", anova(lm(x ~ factor(c(1, 1, 2, 2))))$`F value`[1] + fy)
ssty <- sum((yy - mean(yy))^2); sswy <- sum(resid(lm(yy ~ gy))^2)
show("LR_IND of x and y (y[3] missing)", 4 * log(sum((x - mean(x))^2) / 2.5) + 3 * log(ssty / sswy))

# Balanced 2 x 2.
P <- matrix(c(7, 0, -4, 7, -2, 1, -1, 8, -3, 7, -3, 1, 2, 6, 0, 1), ncol = 2, byrow = TRUE)
A <- factor(c(1, 1, 1, 1, 2, 2, 2, 2)); B <- factor(c(1, 2, 1, 2, 1, 2, 1, 2))
b <- adonis2(dist(P) ~ A * B, by = "terms", permutations = 0)
show("2x2 SumOfSqs (A, B, A:B, Residual, Total)", b$SumOfSqs)
show("2x2 F (A, B, A:B)", b$F[1:3])
cells <- interaction(A, B)
show("2x2 cells SumOfSqs", adonis2(dist(P) ~ cells, permutations = 0)$SumOfSqs[1])

# Balanced 2 x 2 x 2 with two replicates: the three-factor interaction.
set.seed(1)
Q <- round(matrix(rnorm(32, sd = 3), ncol = 2), 1)
cat("2x2x2 points:", format(t(Q)), "\n")
A3 <- factor(rep(1:2, each = 8)); B3 <- factor(rep(rep(1:2, each = 4), 2)); C3 <- factor(rep(rep(1:2, each = 2), 4))
e <- adonis2(dist(Q) ~ A3 * B3 * C3, by = "terms", permutations = 0)
show("2x2x2 SumOfSqs (A,B,C,AB,AC,BC,ABC,Res,Total)", e$SumOfSqs)

# p-values: x = 0, 1, 2, 4, 5, 7, groups {1,2,3} {4,5,6}; exact over all 20 labellings.
x6 <- c(0, 1, 2, 4, 5, 7)
qb <- function(lab) { d2 <- as.matrix(dist(x6))^2; qt <- sum(d2) / 2 / 6
  qt - sum(sapply(unique(lab), function(k) sum(d2[lab == k, lab == k]) / 2 / sum(lab == k))) }
obs <- qb(c(1, 1, 1, 2, 2, 2))
all <- combn(6, 3, function(s) { lab <- rep(2, 6); lab[s] <- 1; qb(lab) })
show("x6 Qb", obs)
show("x6 exact p", mean(all >= obs - sqrt(.Machine$double.eps)))
# The same labellings for MRPP (distances, weights n_k / n; extreme when small)
# and ANOSIM R (extreme when large).
d6 <- dist(x6)
labs <- combn(6, 3, function(s) { lab <- rep(2, 6); lab[s] <- 1; lab }, simplify = FALSE)
mr <- sapply(labs, function(lab) mrpp(d6, lab, permutations = 0, weight.type = 1)$delta)
an <- sapply(labs, function(lab) anosim(d6, lab, permutations = 0)$statistic)
mobs <- mrpp(d6, c(1, 1, 1, 2, 2, 2), permutations = 0, weight.type = 1)$delta
aobs <- anosim(d6, c(1, 1, 1, 2, 2, 2), permutations = 0)$statistic
show("x6 MRPP", mobs)
show("x6 MRPP exact p", mean(mr <= mobs + sqrt(.Machine$double.eps)))
show("x6 ANOSIM R", aobs)
show("x6 ANOSIM exact p", mean(an >= aobs - sqrt(.Machine$double.eps)))
show("x6 F_SUM", anova(lm(x6 ~ factor(c(1, 1, 1, 2, 2, 2))))$`F value`[1])
fs <- sapply(labs, function(lab) anova(lm(x6 ~ factor(lab)))$`F value`[1])
show("x6 F_SUM exact p", mean(fs >= anova(lm(x6 ~ factor(c(1, 1, 1, 2, 2, 2))))$`F value`[1] - 1e-9))
