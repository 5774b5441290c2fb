# Number of Rényi orders a0, a0 + step, ... <= a1 when the running value is
# formed by repeated addition in single or in double precision, for the
# entropy tests in tests/resemblance/entropy_tables_test.cpp.
# Run: /usr/bin/python3 resemblance3_orders.py
import numpy as np


def count(a0, a1, step, t):
    a, c = t(a0), 0
    while a <= t(a1):
        c += 1
        a = t(a + t(step))
    return c


print("0.1..1 by 0.1: float", count(0.1, 1.0, 0.1, np.float32), "double", count(0.1, 1.0, 0.1, np.float64))
print("0.5..2 by 0.5: float", count(0.5, 2.0, 0.5, np.float32), "double", count(0.5, 2.0, 0.5, np.float64))
