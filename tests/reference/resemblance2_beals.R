# Reference values for tests/resemblance/beals_test.cpp (R 4.2, vegan):
# vegan::beals with type = 3 (abundances in both the reference and the data)
# is the smoothing with co-occurrences weighted by abundances (mode 1, no row
# normalisation), with or without the target; type = 0 on presence/absence
# data is modes 0 and 1 there.
# Run: Rscript resemblance2_beals.R > resemblance2_beals.out
suppressMessages(library(vegan))
options(digits = 12)
x <- rbind(c(3, 0, 1, 2, 0, 5),
           c(0, 2, 4, 0, 1, 1),
           c(1, 1, 0, 3, 0, 0),
           c(2, 0, 2, 1, 4, 0))
cat("type 3, include: by rows\n"); print(beals(x, type = 3, include = TRUE))
cat("type 3, exclude: by rows\n"); print(beals(x, type = 3, include = FALSE))
pa <- ifelse(x > 0, 1, 0)
cat("type 0 on presence/absence, include and exclude: by rows\n")
print(beals(pa, type = 0, include = TRUE)); print(beals(pa, type = 0, include = FALSE))
