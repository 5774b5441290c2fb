# Reference values of the functional analysis of the example data set
# (examples/, imported without its phylogeny) for tests/e2e/functional_analysis_test.cpp.
# Gower similarity by cluster::daisy: SLA and Height interval (-999 = NA),
# GrowthForm a factor, Clonality binary with double absences counted (symm),
# Flowering ordinal entered as the midranks of its values (numeric).
# W not standardised unless said; types by species (each OTU its own type),
# or by growth form (types 1, 2, 3).
# Run from the repository root: Rscript tests/reference/functional_examples.R
suppressMessages({library(cluster); library(vegan)})
ex <- "examples/"
B <- as.matrix(read.table(paste0(ex, "grassland_B.txt"), nrows = 12))
W <- t(as.matrix(read.table(paste0(ex, "grassland_W.txt"), nrows = 12)))  # plots by species
E <- as.matrix(read.table(paste0(ex, "grassland_E.txt"), nrows = 8))
B[B == -999] <- NA
gower <- function(cols) {
  d <- data.frame(SLA = B[, 1], Height = B[, 2], GrowthForm = factor(B[, 3]), Clonality = B[, 4],
                  Flowering = rank(B[, 5], na.last = "keep"))[, cols, drop = FALSE]
  symm <- intersect("Clonality", cols)
  1 - as.matrix(daisy(d, metric = "gower", type = if (length(symm)) list(symm = symm) else list()))
}
belonging <- function(S, types) {
  U <- sapply(sort(unique(types)), function(t) rowMeans(S[, types == t, drop = FALSE]))
  U / rowSums(U)
}
show <- function(title, m) { cat(title, "\n"); write.table(round(m, 6), row.names = FALSE, col.names = FALSE) }

all <- c("SLA", "Height", "GrowthForm", "Clonality", "Flowering")
S <- gower(all)
show("S", S)
U <- belonging(S, 1:12)
show("X, types by species", W %*% U)
Bz <- B; Bz[is.na(Bz)] <- 0
W1 <- W / rowSums(W)
T <- W1 %*% Bz
show("T", T)
Tn <- sweep(T, 2, sqrt(colSums(T^2)), "/")
show("T normalised", Tn)
show("DT", as.matrix(dist(Tn)))
Ec <- scale(E, scale = FALSE); Ec <- sweep(Ec, 2, sqrt(colSums(Ec^2)), "/")
show("DE (columns centred to unit sum of squares)", as.matrix(dist(Ec)))

form <- B[, 3]
Ug <- belonging(S, form)
show("X, types by growth form", W %*% Ug)
show("Xc, types by growth form", W %*% sapply(1:3, function(t) as.numeric(form == t)))

S4 <- gower(c("SLA", "GrowthForm", "Clonality", "Flowering"))
show("S without Height", S4)
show("X, growth form, without Height, W standardised", W1 %*% belonging(S4, form))
