# Reference values for tests/resemblance/dispatcher_test.cpp (R 4.2, vegan).
# X is 3 x 4; orientation 1 compares its rows, orientation 2 its columns
# (the same measures on t(X)).
# Run: Rscript resemblance3_dispatcher.R > resemblance3_dispatcher.out
suppressMessages(library(vegan))
options(digits = 10)
X <- rbind(c(1, 0, 2, 3), c(0, 1, 1, 2), c(2, 1, 0, 1))
show <- function(name, m) { cat(name, "\n"); print(unname(as.matrix(m))) }
for (o in 1:2) {
  Y <- if (o == 1) X else t(X)
  cat("== orientation", o, "\n")
  show("code 1 tcrossprod", tcrossprod(Y))
  show("code 2 manhattan", dist(Y, "manhattan"))
  show("code 3 euclidean", dist(Y))
  show("code 17 cor", cor(t(Y)))
  show("code 18 chord", vegdist(Y, "chord"))
  show("code 20 bray", vegdist(Y, "bray"))
  show("code 22 cov", cov(t(Y)))
}
cat("code 21: 1 - |r| of (1,2,3,5), (2,1,4,4)\n")
print(1 - abs(cor(c(1, 2, 3, 5), c(2, 1, 4, 4))))
