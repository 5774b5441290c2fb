# Linear interpolation on a regular grid (approx drops NA knots and gives NA
# outside the span, which the program writes as -999).
print(approx(c(0, 2, 4), c(0, 4, 2), xout = 0:4)$y)              # 0 2 4 3 2
print(approx(c(0, 2, 4), c(0, 4, 2), xout = c(0, 2, 4))$y)       # 0 4 2
print(approx(c(3, 5, 9), c(2, 6, 4), xout = c(3, 6, 9))$y)       # 2 5.5 4
print(approx(c(0, 2, 4, 6), c(0, NA, 2, 6), xout = 0:6)$y)       # 0 .5 1 1.5 2 4 6
print(approx(c(2, 4), c(1, 3), xout = 0:6)$y)                    # NA NA 1 2 3 NA NA
