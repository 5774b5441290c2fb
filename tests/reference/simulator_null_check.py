#!/usr/bin/python3
"""Acceptance bounds of the simulator's null check (tests/simulator/
null_power_test.cpp): under the null model each of the eleven rejection
counts over 2,000 data sets at alpha 0.05 is Binomial(2000, 0.05). The bounds
keep the family-wise error of the eleven two-sided checks at 0.001 (each
tail 0.001 / 22): [64, 140], a rate between 0.032 and 0.070. A true type I
error of 0.10 would pass with the probability printed last. Also the fixed
ecosystem values of the second factor.

Run: /usr/bin/python3 tests/reference/simulator_null_check.py
"""
import numpy as np
from scipy import stats

n, p = 2000, 0.05
tail = 0.001 / 22
low = int(stats.binom.ppf(tail, n, p))
high = int(stats.binom.isf(tail, n, p))
print("bounds", low, high, "rates", low / n, high / n)
print("P(X < low) =", stats.binom.cdf(low - 1, n, p), " P(X > high) =", stats.binom.sf(high, n, p))
print("a true rate of 0.10 passes one check with P =", stats.binom.cdf(high, n, 0.10) - stats.binom.cdf(low - 1, n, 0.10))
rng = np.random.default_rng(20240611)
print("second factor", " ".join("%.4f" % v for v in rng.uniform(0, 10, 10)))
