#!/usr/bin/python3
"""Acceptance bounds of the simulator's null check (tests/simulator/
null_power_test.cpp): under the null model each of the eleven rejection
counts over 400 data sets at alpha 0.05 is Binomial(400, 0.05). The bounds
keep the family-wise error of the eleven two-sided checks at 0.001 (each
tail 0.001 / 22), and the fixed ecosystem values of the second factor.

Run: /usr/bin/python3 tests/reference/simulator_null_check.py
"""
import numpy as np
from scipy import stats

n, p = 400, 0.05
tail = 0.001 / 22
low = int(stats.binom.ppf(tail, n, p))
high = int(stats.binom.isf(tail, n, p))
print("bounds", low, high)
print("P(X < low) =", stats.binom.cdf(low - 1, n, p), " P(X > high) =", stats.binom.sf(high, n, p))
rng = np.random.default_rng(20240611)
print("second factor", " ".join("%.4f" % v for v in rng.uniform(0, 10, 10)))
