# Reference values of the species, label and trait checks.
# Run: Rscript tests/reference/wizard_checks.R
library(cluster)

# Range of a quantitative trait over its present values: the Gower similarity
# of OTUs 1 and 2 is 1 - |2 - 5| / range.
x <- c(2, 5, NA, 8)
g <- 1 - as.matrix(daisy(data.frame(x = x), metric = "gower"))
cat("gower similarity 1-2:", format(g[1, 2], digits = 7), "\n")       # range 6
cat("with range 1007:", format(1 - 3 / 1007, digits = 7), "\n")         # -999 taken as a value

# Distinct states, -999 left as a number.
states <- list(c(1, 1, -999, 2), c(1e8, 1e8, 5, -999), c(0.5, 0.25, 0.5, 0.25), c(-999, -999, -999, -999),
               c(NaN, NaN, 1))
for (s in states) cat("states:", length(unique(s)), "\n")

# Species map: species by communities, presence where W != 0 (-999 present).
nm <- c("Carex nigra", "Carex nigra", "Poa annua")
W <- matrix(c(1, 0,  0, -999,  0, 0), nrow = 3, byrow = TRUE)
M <- model.matrix(~ factor(nm, levels = unique(nm)) - 1)
R <- (t(M) %*% (W != 0)) > 0
cat("map:", apply(R, 1, function(r) paste(as.integer(r), collapse = "")), "\n")   # 11 00

# Species identity trait: the number (from 0) of each species' first OTU.
sp <- c("A", "B", "A", "C")
cat("sp:", match(sp, sp) - 1, "\n")                                              # 0 1 0 3
