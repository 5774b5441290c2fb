#!/usr/bin/python3
"""Reference texts for tests/base/printing_test.cpp.

Python's % operator formats like C printf. The layouts are spelled out cell by
cell from the documented rules (cell = value right-aligned in the width plus a
tab; a continuation line starts with a blank cell), not computed by a
re-implementation of the wrap counter.
"""
import numpy as np


def cell(text, w):
    return "%*s\t" % (w, text)


def c_literal(s):
    return '"' + s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace('"', '\\"') + '"'


# 1. maxColsPrint 20, width 4, one row of 12 values 1000..1011 with 4 digits:
#    5 cells, continuation, 5 cells, continuation, 2 cells.
vals = ["%.*g" % (4, 1000 + i) for i in range(12)]
cont = "\n" + " " * 4 + "\t"
wrap = "".join(cell(v, 4) for v in vals[:5]) + cont + "".join(cell(v, 4) for v in vals[5:10]) + cont + \
    "".join(cell(v, 4) for v in vals[10:]) + "\n"
print("wrap12:", c_literal(wrap))

# 2. -999 with 3 and 2 digits; 123.4 with 0 digits; 0.1 with 17 digits (the clamp).
print("-999 %.3g:", c_literal("%.3g" % -999), " %.2g:", c_literal("%.2g" % -999))
print("123.4 %.0g:", c_literal("%.0g" % 123.4), " 0.1 %.17g:", c_literal("%.17g" % 0.1))
print("0.1f %.17g:", c_literal("%.17g" % float(np.float32(0.1))))

# 3. Half matrix 4x4, offset 1, values a[i][j] = 10*i + j (2 digits wide at most).
a = [[10 * i + j for j in range(4)] for i in range(4)]
w = max(len("%.*g" % (6, a[i][j])) for i in range(4) for j in range(4))
half = ""
for i in range(3):
    half += "".join(cell("", w) if j < i + 1 else cell("%.6g" % a[i][j], w) for j in range(4)) + "\n"
print("half4:", c_literal(half))

# 4. Positioned form: "% #14e " is 15 characters for any sign and exponent.
for x in [0.0, -1.5e-300, 1e100, 123.456, -2.0]:
    s = "% #14e " % x
    print("bi", repr(x), c_literal(s), len(s))

# 5. One value per line of the upper half: float keeps 12 digits, double 6.
print("ff float 0.1:", c_literal("%.12g\n" % float(np.float32(0.1))), " double 0.1:", c_literal("%g\n" % 0.1))

# 6. Vector with order {3, 1, 2}, start column 2, width 3 (values 1.5, 22, 333),
#    maxColsPrint 6: count 2 -> 6 -> 10 (> 6: continue with 2 blanks).
v = [1.5, 22.0, 333.0]
order = [3, 1, 2]
cells = [cell("%.6g" % v[k - 1], 3) for k in order]
vec = cells[0] + cells[1] + "\n" + " " * 2 + "\t" + cells[2] + "\n"
print("vector:", c_literal(vec))
