"""The numbers behind the choice of the random composition law.

A table takes the placement law when at least 8 of 64 trial placements (made
on a generator of their own, the same for every seed) meet no dead end. For a
table whose placements meet no dead end with probability p, the number of
successes is binomial (64, p); the placement then costs 1/p attempts per
random set on average. This prints the chance that a table passes the trials
for several p, and the 99.9 % quantile of chi-square with 11 degrees of
freedom that the test of 12 seeds' probabilities uses.

Run: /usr/bin/python3 groups_composition_law_choice.py > groups_composition_law_choice.out
"""
from scipy.stats import binom, chi2

TRIALS, SUCCESSES = 64, 8

print(f"trials {TRIALS}, successes needed {SUCCESSES}")
for denominator in (2, 4, 8, 16, 32, 50, 100, 1000):
    p = 1.0 / denominator
    passes = binom.sf(SUCCESSES - 1, TRIALS, p)
    print(f"  p = 1/{denominator:<5d} attempts per set {denominator:5d}: passes with probability {passes:.3e}, "
          f"fails with {1 - passes:.3e}")
print(f"chi-square 11 df, 99.9 % quantile: {chi2.ppf(0.999, 11):.3f}")
