# Reference values for tests/resemblance/information_test.cpp (R 4.2), from the
# definitions: I(a, b) = sum_{a>0} a ln(2a/(a+b)) + sum_{b>0} b ln(2b/(a+b));
# MI = I - (A ln(2A/(A+B)) + B ln(2B/(A+B))) with the totals A, B (0 ln 0 = 0);
# SumAbsDeviations = 0.5 sum f(a/A - b/B).
# Run: Rscript resemblance_information.R > resemblance_information.out
options(digits = 10)
term <- function(x, y) ifelse(x > 0, x * log(2 * x / (x + y)), 0)
I <- function(a, b) sum(term(a, b)) + sum(term(b, a))
MI <- function(a, b) { A <- sum(a); B <- sum(b); I(a, b) - (term(A, B) + term(B, A)) }
sad <- function(a, b, sq) { d <- a / sum(a) - b / sum(b); 0.5 * sum(if (sq) d^2 else abs(d)) }
cat("I, MI of (1,0),(0,1)\n"); print(c(I(c(1, 0), c(0, 1)), MI(c(1, 0), c(0, 1))))
a <- c(3, 1, 0); b <- c(1, 1, 4)
cat("I, MI, SumAbsDeviations, squared of (3,1,0),(1,1,4)\n")
print(c(I(a, b), MI(a, b), sad(a, b, FALSE), sad(a, b, TRUE)))
cat("MI of (2,4,6) and (1,2,3) (proportional)\n"); print(MI(c(2, 4, 6), c(1, 2, 3)))
# Missing cells: the column with -999 on either side is left out
cat("I of (3,NA,1,0),(1,5,1,4) = I of (3,1,0),(1,1,4)\n"); print(I(a, b))
cat("MI with a zero row: (0,0,0),(1,1,4)\n"); print(MI(c(0, 0, 0), b))
# MV mutual information of (3,NA,1,0) and (1,5,1,4): the divergence over the
# columns present in both, the totals over each row's own present cells (4, 11)
cat("MV MI of (3,NA,1,0),(1,5,1,4)\n"); print(I(a, b) - (term(4, 11) + term(11, 4)))
