#!/usr/bin/python3
"""Reference values for tests/base/rounding_test.cpp.

Round: floor(x * 10^d + 0.5) / 10^d in double (Python floats) and in single
precision (numpy float32). RoundDigit: C printf "%.*g" (Python's % operator
follows it) read back. Ulps: the float32 bit patterns as int32 (numpy view),
mapped to a signed magnitude, differenced in Python integers.
"""
import math
import numpy as np

print("Round, double form:")
for x, d in [(2.345, 2), (-2.5, 0), (0.5, 0), (1.005, 2), (123.456, -1), (-0.049, 1)]:
    print(f"  Round({x!r}, {d}) = {math.floor(x * 10.0**d + 0.5) / 10.0**d!r}")

print("Round, float form:")
f32 = np.float32
for x, d in [(2.345, 2), (-2.5, 0), (0.5, 0), (1.005, 2), (123.456, -1), (-0.049, 1)]:
    p = f32(10.0**d)
    r = np.floor(f32(x) * p + f32(0.5)) / p
    print(f"  Round({x!r}f, {d}) = {float(r)!r} (float32 bits {r.view(np.int32)})")

print("RoundDigit:")
for x, d in [(0.012345, 3), (0.15, 1), (123456.0, 2), (-999.0, 2), (2.0 / 3.0, 0)]:
    s = "%.*g" % (d, x)
    sf = "%.*g" % (d, float(f32(x)))  # the float form formats the float's own value
    print(f"  RoundDigit({x!r}, {d}): double form {s!r} -> {float(s)!r}; float form {sf!r} -> {float(f32(sf))!r}")


def ordered(x):
    i = int(np.array([x], dtype=np.float32).view(np.int32)[0])
    return -(i & 0x7FFFFFFF) if i < 0 else i


print("Ulps apart (float32):")
pairs = [
    (1.0, 1.0 + 2.0**-23),
    (1.0, 1.0 + 2.0**-22),
    (0.0, -0.0),
    (1.0, 1.0 + 1e-12),
    (-1.0, -1.0 - 2.0**-23),
    (1e-45, -1e-45),
    (3.4028234663852886e38, math.inf),
    (-math.inf, math.inf),
]
for a, b in pairs:
    print(f"  {a!r} vs {b!r}: {abs(ordered(a) - ordered(b))}")
