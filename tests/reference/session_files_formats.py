#!/usr/bin/python3
"""Independent values for the session-file tests.

C printf conversions through Python's % operator (the same C rules), the
chart-size bounds of the preferences dialog, and one cell of the ecosystem
block of tests/fixtures/session_files/current_full.txt worked out by hand.
"""
import math

# Data files store 6 significant digits.
print(repr('%.6g' % 0.1234567))   # '0.123457'   (B and W, tests/session/formatted_data_test.cpp)
print(repr('%.6g' % 1234567))     # '1.23457e+06'
print(repr('%6g' % -999))         # '  -999'     (E is padded to 6 characters)
print(repr('%6g' % 7.25))         # '  7.25'
print(repr('%f' % 1))             # '1.000000'   (fuzziness in the track file)
print(repr('%f' % 1.25))          # '1.250000'   (chart sizes in the preference file)
print(repr('%g' % 3.4028234663852886e38))  # '3.40282e+38' (bound of the PCA-regression factor)

# Chart sizes: screen 10 x 7 inches, 25.4 mm an inch.
def bounds(default_w, default_h, margin_h, margin_v):
    return (math.floor(default_h * 25.4), math.floor(default_w * 25.4),
            math.floor((7.0 - margin_v - 0.6) * 25.4), math.floor((10.0 - margin_h) * 25.4))
print(bounds(2.9, 2.9, 2.1, 0.7))      # dendrogram: (73, 73, 144, 200)
print(bounds(3.5, 3.5, 0.825, 0.825))  # scattergram: (88, 88, 141, 233); square, so no width is asked
print(127 / 25.4)                      # 5.0 inches

# Matrix E is stored transposed: line k of the block is variable k in every
# community. The block of current_full.txt:
#   pH:    5.5  6.1  7.25  4.8
#   soil:  10   20   30    40
# so env[c][k] for community plotC (c = 2) and variable soil (k = 1) is the
# third value of the second line: 30.
lines = [[5.5, 6.1, 7.25, 4.8], [10, 20, 30, 40]]
env = [[lines[k][c] for k in range(2)] for c in range(4)]
print(env[2][1])  # 30
