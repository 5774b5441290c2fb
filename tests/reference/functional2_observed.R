# Observed statistics of the joint permutation test on the data set of
# functional2_fixture.txt, computed independently with vegan and ade4 (and,
# where those cannot take missing values, from the definitions). The values
# are copied into tests/functional/joint_permutation_test.cpp.
#
# Conventions of the test reproduced here: T from unit-summed rows of W over
# the present trait values, columns to unit length; X = W U, P = W Q with the
# raw W; DE Euclidean over the variables present in both communities (no
# rescaling); Rao's Q by ade4::divc with sqrt(2 d), d = sqrt(1 - s) for Sb
# (square root option on) and d = Sf for the phylogeny (dissimilarities, no
# root); R = 1 / (1 - Q). Partial matrix correlations: residuals of
# lm(A ~ prcomp(C, scale. = TRUE)$x[, 1:k]), k = min(axes kept,
# floor((nComm - 2) / 2)), each column fitted on its present rows.
#
# Run: Rscript tests/reference/functional2_observed.R > tests/reference/functional2_observed.out
suppressMessages({library(vegan); library(ade4)})

read_fixture <- function(path) {
  lines <- readLines(path)
  lines <- lines[!grepl("^#", lines)]
  out <- list(); i <- 1
  while (i <= length(lines)) {
    h <- strsplit(lines[i], " ")[[1]]
    r <- as.integer(h[2]); cc <- as.integer(h[3])
    vals <- as.numeric(unlist(strsplit(lines[(i + 1):(i + r)], " ")))
    m <- matrix(vals, r, cc, byrow = TRUE)
    m[m == -999] <- NA
    out[[h[1]]] <- m
    i <- i + r + 1
  }
  out
}

args <- commandArgs(trailingOnly = FALSE)
here <- dirname(sub("--file=", "", args[grep("--file=", args)]))
fx <- read_fixture(file.path(here, "functional2_fixture.txt"))
W <- fx$W; U <- fx$U; Q <- fx$Q; Y <- fx$Y; Z <- fx$Z
Sb <- fx$Sb; Sf <- fx$Sf; phylVar <- fx$phylVar
nComm <- nrow(W)

lowtri <- function(d) as.matrix(d)[lower.tri(as.matrix(d))]
eucl_mv <- function(M) {  # over the variables present in both rows, no rescaling
  n <- nrow(M); D <- matrix(0, n, n)
  for (i in 1:n) for (j in 1:n) {
    ok <- !is.na(M[i, ]) & !is.na(M[j, ])
    D[i, j] <- sqrt(sum((M[i, ok] - M[j, ok])^2))
  }
  as.dist(D)
}
norm_cols <- function(M) {
  s <- sqrt(colSums(M^2, na.rm = TRUE)); s[s == 0] <- 1
  sweep(M, 2, s, "/")
}
traits_T <- function(B) {
  W1 <- W / rowSums(W)
  B0 <- B; B0[is.na(B0)] <- 0
  norm_cols(W1 %*% B0)
}
mantel_r <- function(a, b) unname(suppressMessages(mantel(a, b, permutations = 0))$statistic)
pmantel <- function(x, y, z) unname(suppressMessages(mantel.partial(x, y, z, permutations = 0))$statistic)
second_order <- function(a, b, c, d) {  # r(ab.cd) from the inverse correlation matrix
  R <- cor(cbind(lowtri(a), lowtri(b), lowtri(c), lowtri(d)))
  P <- solve(R)
  -P[1, 2] / sqrt(P[1, 1] * P[2, 2])
}
rao <- function(d) suppressWarnings(divc(as.data.frame(t(W)), as.dist(sqrt(2 * d))))[, 1]

# Coefficients with missing cells: centred over the present cells, missing
# cells contributing nothing.
centre <- function(M) {
  M <- sweep(M, 2, colMeans(M, na.rm = TRUE), "-"); M[is.na(M)] <- 0; M
}
rv_def <- function(A, B) {
  A <- centre(A); B <- centre(B)
  sum(crossprod(A, B)^2) / sqrt(sum(crossprod(A)^2) * sum(crossprod(B)^2))
}
procrustes_def <- function(A, B) {
  n <- nrow(A); A <- centre(A); B <- centre(B)
  A <- A / sqrt(sum(A^2) / (n - 1)); B <- B / sqrt(sum(B^2) / (n - 1))
  sum(svd(crossprod(A, B) / (n - 1))$d)
}
coef_ref <- function(measure, A, B) {
  if (anyNA(A) || anyNA(B)) return(if (measure == 3) rv_def(A, B) else procrustes_def(A, B))
  if (measure == 3) RV.rtest(as.data.frame(A), as.data.frame(B), nrepet = 0)
  else suppressMessages(suppressWarnings(protest(A, B, permutations = 0)))$t0
}
residuals_pc <- function(A, C) {
  pca <- prcomp(C, scale. = TRUE)
  ev <- pca$sdev^2
  kept <- sum(ev > 1e-8 * sum(ev[ev > 0]))
  k <- min(kept, floor((nrow(A) - 2) / 2))
  if (k < 1) return(sweep(A, 2, colMeans(A, na.rm = TRUE), "-"))
  S <- pca$x[, 1:k, drop = FALSE]
  apply(A, 2, function(a) residuals(lm(a ~ S, na.action = na.exclude)))
}
pmc <- function(measure, A, B, C) {
  RA <- residuals_pc(A, C); RB <- residuals_pc(B, C)
  if (measure == 3) rv_def(RA, RB) else procrustes_def(RA, RB)
}

show <- function(label, values) {
  cat(label, "\n")
  for (nm in names(values)) cat(sprintf("  %-6s %.10g\n", nm, values[[nm]]))
}

case_mantel <- function(label, B, E, chord) {
  Tm <- traits_T(B); X <- W %*% U; P <- W %*% Q
  DE <- eucl_mv(E); DY <- dist(Y); DZ <- dist(Z); DT <- dist(Tm)
  DX <- if (chord) dist(decostand(X, "normalize")) else dist(X)
  DP <- if (chord) dist(decostand(P, "normalize")) else dist(P)
  R <- 1 / (1 - rao(sqrt(1 - Sb))); Rf <- 1 / (1 - rao(Sf))
  DR <- dist(R); DRf <- dist(Rf)
  v <- list(
    XE = mantel_r(DX, DE), TE = mantel_r(DT, DE), XE.T = pmantel(DX, DE, DT), RE = mantel_r(DR, DE),
    XE.TR = second_order(DX, DE, DT, DR), TY = mantel_r(DT, DY), TZ = mantel_r(DT, DZ),
    XY = mantel_r(DX, DY), XZ = mantel_r(DX, DZ), XY.T = pmantel(DX, DY, DT), XZ.T = pmantel(DX, DZ, DT),
    BF = -mantel_r(as.dist(Sb), as.dist(Sf)), FE = mantel_r(DRf, DE), PE = mantel_r(DP, DE),
    PT = mantel_r(DP, DT), PX = mantel_r(DP, DX), PX.T = pmantel(DP, DX, DT), TE.P = pmantel(DT, DE, DP),
    XE.P = pmantel(DX, DE, DP), XE.TP = second_order(DX, DE, DT, DP), PE.T = pmantel(DP, DE, DT),
    PE.X = pmantel(DP, DE, DX))
  show(label, v)
  cat("  T row 1:", sprintf("%.10g", Tm[1, ]), "\n")
  cat("  Rao Q from Sb:", sprintf("%.10g", rao(sqrt(1 - Sb))), "\n")
  cat("  Rao Q from Sf:", sprintf("%.10g", rao(Sf)), "\n")
}

case_config <- function(label, measure, B, E) {
  Tm <- traits_T(B); X <- W %*% U; P <- W %*% Q
  R <- matrix(1 / (1 - rao(sqrt(1 - Sb)))); Rf <- matrix(1 / (1 - rao(Sf)))
  Bn <- norm_cols(B)
  cf <- function(A, B) coef_ref(measure, A, B)
  pm <- function(A, B, C) pmc(measure, A, B, C)
  v <- list(
    XE = cf(X, E), TE = cf(Tm, E), XE.T = pm(X, E, Tm), RE = cf(R, E), XE.TR = pm(X, E, cbind(Tm, R)),
    TY = cf(Tm, Y), TZ = cf(Tm, Z), XY = cf(X, Y), XZ = cf(X, Z), XY.T = pm(X, Y, Tm), XZ.T = pm(X, Z, Tm),
    BF = if (anyNA(Bn)) (if (measure == 3) rv_def(Bn, phylVar) else procrustes_def(Bn, phylVar)) else cf(Bn, phylVar),
    FE = cf(Rf, E), PE = cf(E, P), PT = cf(Tm, P), PX = cf(X, P), PX.T = pm(P, X, Tm),
    TE.P = pm(Tm, E, P), XE.P = pm(X, E, P), XE.TP = pm(X, E, cbind(Tm, P)), PE.T = pm(P, E, Tm),
    PE.X = pm(P, E, X))
  show(label, v)
}

case_mantel("mantel_euclid_complete", fx$B, fx$E, FALSE)
case_mantel("mantel_chord_missing", fx$B_mv, fx$E_mv, TRUE)
case_config("rv_complete", 3, fx$B, fx$E)
case_config("procrustes_complete", 2, fx$B, fx$E)
case_config("rv_missing", 3, fx$B_mv, fx$E_mv)
case_config("procrustes_missing", 2, fx$B_mv, fx$E_mv)
