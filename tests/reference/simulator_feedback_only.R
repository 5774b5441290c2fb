# The feedback-only simulator, by hand and with R's chi-square.
# Density against the capacity of the whole metacommunity: P = 0.5, N_s = 5,
# Nmax 10 at 2 sites, w = 0.5; death probability (1 - P') / (N_s x 100).
q <- 1 - 5 / (10 * 2)
p <- exp((1 - 0.5) * log(0.5) + 0.5 * log(q))
print(c(q = q, p = p, death = (1 - p) / (5 * 100)), digits = 12)
# First step of the handler test: traits (-1, 0, 1) standardised with the
# divisor n, conditions (0, 1) standardised across the sites, response 0.5,
# one trait, w = 0.5 on empty sites (q = 1).
B <- c(-1, 0, 1); B <- (B - mean(B)) / sqrt(mean((B - mean(B))^2))
E <- c(0, 1); E <- (E - mean(E)) / sqrt(mean((E - mean(E))^2))
M <- 0.5 * E   # the trait mean 0 and deviation 1 leave it unchanged
D <- outer(B, M, function(b, m) (b - m)^2)
print(signif(D, 6))
print(signif(sqrt(pchisq(D, 1, lower.tail = FALSE)), 6))
