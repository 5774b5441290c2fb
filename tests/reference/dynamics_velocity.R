# Correlations of diversity with velocity (cor), whole series and windows of
# w = 3, for the three alignments, and the exact probabilities of option 1
# over all 120 orders of the velocities (|r_perm| >= |r_obs|, the observed
# order included).
t <- 0:5
V <- c(.4, .3, .5, .1, .2)
H <- c(1, 1.5, 1.2, 2, 1.7, 1.1)
n <- 6; w <- 3
win <- function(v, h, o) sapply(0:(n - w - 1), function(k) cor(v[k + 1:w], h[k + o + 1:w]))
cat("option 1 whole", cor(V, H[1:5]), "windows", win(V, H, 0), "\n")
cat("option 2 whole", cor(V, H[2:6]), "windows", win(V, H, 1), "\n")
Ha <- H; for (i in 1:5) Ha[i] <- (Ha[i] + Ha[i + 1]) / 2
cat("option 3 whole", cor(V, Ha[1:5]), "windows", win(V, Ha, 0), "\n")
perms <- function(v) if (length(v) <= 1) list(v) else
  do.call(c, lapply(seq_along(v), function(i) lapply(perms(v[-i]), function(p) c(v[i], p))))
all <- perms(V)
eps <- 1e-6
pw <- mean(sapply(all, function(p) abs(cor(p, H[1:5])) >= abs(cor(V, H[1:5])) - eps))
pk <- sapply(0:2, function(k) mean(sapply(all, function(p)
  abs(cor(p[k + 1:w], H[k + 1:w])) >= abs(cor(V[k + 1:w], H[k + 1:w])) - eps)))
cat("exact P option 1 whole", pw, "windows", pk, "\n")
