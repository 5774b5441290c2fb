#!/usr/bin/python3
"""Reference values for tests/base/combinatorics_test.cpp: exact binomial
coefficients (math.comb) and whether they fit int64; factorials (math.factorial)."""
import math

INT64_MAX = 2**63 - 1
for n, k in [(24, 1), (25, 8), (20, 10), (5, 0), (5, 5), (66, 33), (67, 33), (62, 31), (100, 2), (68, 1)]:
    c = math.comb(n, k)
    print(f"C({n},{k}) = {c}{'' if c <= INT64_MAX else '  (overflows int64)'}")
for x in [0, 1, 2, 5, 10, 20]:
    print(f"{x}! = {math.factorial(x)}")
# The double product overflows past 170!, the float one past 34!.
print("170! fits double:", float(math.factorial(170)) < 1.8e308, " 35! > FLT_MAX:", math.factorial(35) > 3.4028234663852886e38)
