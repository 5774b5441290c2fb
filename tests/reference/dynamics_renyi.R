# Renyi entropy H (vegan::renyi, nats; / log(2) for bits) and S = L - H(bits)
# with L from dynamics_complexity.py.
library(vegan)
x <- rbind(c(5, 3, 1, 1), c(1, 1, 1, 0))
h1 <- renyi(x, scales = 1, hill = FALSE) / log(2)
print(h1, digits = 8)                     # 1.6854753, 1.5849625
print(c(1.7, 1.666665) - h1, digits = 7)  # S = 0.0145247, 0.0817025
print(renyi(x[1, , drop = FALSE], scales = 2, hill = FALSE), digits = 7)  # 1.021651 nats
