# Independent values for the handler tests on fixture F (3 communities c1..c3,
# 4 OTUs, ecosystem variables e1 = (1, 2, 4), e2 = (0, 1, 1)).
# Run: Rscript community_handlers.R
suppressMessages(library(ade4))
fmt <- function(x) formatC(x, digits = 6, format = "g")

cat("## Ranking criterion 3: groups c1 c2 | c3\n")
# As in groups_environment_ranking.R: the program's standardised columns are
# those of scale() divided by sqrt(n - 1); the criterion is the mean
# dissimilarity over the pairs of communities in different groups.
E <- data.frame(e1 = c(1, 2, 4), e2 = c(0, 1, 1))
g <- c(1, 1, 2)
n <- nrow(E)
between <- outer(g, g, "!=")[lower.tri(diag(n))]
crit <- function(s) mean(as.vector(dist(scale(E[, s, drop = FALSE])))[between]) / sqrt(n - 1)
cat("different units (standardised columns):\n")
for (s in list("e1", "e2", c("e1", "e2"))) cat(fmt(crit(s)), s, "\n")
cat("same units (raw Euclidean, as F declares its variables):\n")
raw <- function(s) mean(as.vector(dist(E[, s, drop = FALSE]))[between])
for (s in list("e1", "e2", c("e1", "e2"))) cat(fmt(raw(s)), s, "\n")

cat("## Concentration: composition, one group per OTU and per community\n")
# Composition of F (OTU x community): rows are the type groups, columns the
# community groups (groups of one member: no block-size adjustment).
X <- rbind(c(2, 0, 1), c(1, 1, 0), c(1, 1, 0), c(0, 2, 7))
ct <- suppressWarnings(chisq.test(X, correct = FALSE))
cat("chi-squared:", fmt(ct$statistic), "\n")
d <- dudi.coa(as.data.frame(X), scannf = FALSE, nf = 2)
cat("axis chi-squared (eig x n):", fmt(d$eig * sum(X)), "\n")
cat("percent:", formatC(100 * d$eig / sum(d$eig), digits = 3, format = "g"), "\n")
cat("l1 (rows: type groups):\n"); print(d$l1, digits = 8)
cat("c1 (columns: community groups):\n"); print(d$c1, digits = 8)

cat("## Histogram records: pairs in combn order (as itertools.combinations)\n")
pairIndex <- function(i, m, n) { p <- combn(n, 2); which(p[1, ] == min(i, m) & p[2, ] == max(i, m)) - 1 }
# ndFrom 2, hierarchical over nch = 3 levels, 3 groups, pair (C, A) = (3, 1), level 2:
# the three whole-group records come first.
cat("groups pair 3 1 level 2:", 3 + (2 - 1) * choose(3, 2) + pairIndex(3, 1, 3), "\n")
# ndFrom 3, not hierarchical, 3 communities, pair (c3, c2):
cat("communities pair 3 2:", pairIndex(3, 2, 3), "\n")
