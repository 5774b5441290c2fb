# Reference values for the cluster front ends, the Newick text and the
# principal coordinates / concentration fixtures (run: Rscript cluster_tree_outputs.R).
suppressMessages({library(ape); library(ade4)})
options(digits = 7)

cat("## Ward fixture x = 0, 1, 3, 6, 9\n")
x <- c(0, 1, 3, 6, 9)
h <- hclust(dist(x), "ward.D2")
cat("merge:\n"); print(h$merge)
cat("SSbetween (height^2/2):", h$height^2 / 2, "\n")
cat("cutree 2..4:\n"); for (g in 2:4) cat(g, ":", cutree(h, g), "\n")
# SSwithin of each group formed: sum of squared deviations from the mean
ss <- function(v) sum((v - mean(v))^2)
cat("SSwithin {1,2}", ss(x[1:2]), " {1,2,3}", ss(x[1:3]), " {4,5}", ss(x[4:5]), " all", ss(x), "\n")

cat("## Newick fixture x = 0, 1, 3, 7, 8\n")
y <- c(0, 1, 3, 7, 8); names(y) <- letters[1:5]
hy <- hclust(dist(y), "ward.D2")
txt <- "(((a:0.5,b:0.5):4.16667,c:4.66667):46.1333,(d:0.5,e:0.5):50.3)"
t1 <- read.tree(text = paste0(txt, ";"))
t2 <- as.phylo(hy)
cat("same topology:", all.equal.phylo(t1, t2, use.edge.length = FALSE), "\n")
co <- cophenetic(t1)
cat("cophenetic a-b", co["a", "b"], " a-c", co["a", "c"], " a-d", co["a", "d"], "\n")
cat("SSwithin levels: ab", ss(y[1:2]), " abc", ss(y[1:3]), " de", ss(y[4:5]), " all", ss(y), "\n")

cat("## PCoA of 0, 1, 3\n")
p <- cmdscale(dist(c(0, 1, 3)), k = 1, eig = TRUE)
cat("eig:", p$eig, "\n"); cat("points:", p$points, "\n")
cat("percent of 5, 2, 1e-7:", 100 * c(5, 2) / sum(c(5, 2, 1e-7)), "\n")

cat("## Concentration of (4,1,2 / 1,3,1 / 0,2,5)\n")
X <- matrix(c(4, 1, 2, 1, 3, 1, 0, 2, 5), 3, byrow = TRUE)
ct <- suppressWarnings(chisq.test(X, correct = FALSE))
cat("chi-squared:", ct$statistic, "\n")
d <- dudi.coa(as.data.frame(X), scannf = FALSE, nf = 2)
cat("eigenvalues:", d$eig, " x n:", d$eig * sum(X), "\n")
cat("percent:", 100 * d$eig / sum(d$eig), "\n")
cat("l1 (rows):\n"); print(d$l1)
cat("c1 (columns):\n"); print(d$c1)
cat("cor(scores, data) for scores s = c(-1.33333, -0.333333, 1.66667):\n")
s <- c(-4/3, -1/3, 5/3)
D <- cbind(v1 = c(1, 2, 4), v2 = c(3, 1, 0))
print(cor(s, D))
cat("row-centred data (centering within communities):\n")
print(cor(s, D - rowMeans(D)))
cat("column-centred data (centering within variables):\n")
print(cor(s, scale(D, scale = FALSE)))
