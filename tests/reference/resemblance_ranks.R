# Reference values for tests/resemblance/ranks_test.cpp (R 4.2). -999 is NA.
# Run: Rscript resemblance_ranks.R > resemblance_ranks.out
p <- function(label, v) cat(label, ":", format(v, digits = 10), "\n")
p("rank(10,20,20,5)", rank(c(10, 20, 20, 5)))
p("rank keep NA (10,NA,20,20,NA,5)", rank(c(10, NA, 20, 20, NA, 5), ties.method = "average", na.last = "keep"))
p("rank keep NA (-2000,NA,5)", rank(c(-2000, NA, 5), na.last = "keep"))
x <- c(3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4)
p("rank of 20 values with ties", rank(x))
p("order(30,10,20)", order(c(30, 10, 20)))
p("order(|-30,10,-20|)", order(abs(c(-30, 10, -20))))
p("order(5,3,9,1,7)", order(c(5, 3, 9, 1, 7)))
# Upper triangle (row by row) of a 4 x 4 matrix
u <- c(0.5, 0.2, 0.9, 0.5, 0.1, 0.2)
p("rank of upper cells", rank(u))
