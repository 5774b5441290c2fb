# Reference texts of the randomization test of nominal resemblances under the
# random community location model, replayed from the generator's own lists.
#
# Fixture: two OTUs (codes "01", "02") in four communities,
#   W = [[1, 2, 4, 8], [1, 1, 1, 1]],
# squared Euclidean distance (option 6) between the communities' tables
# (a_j, 1): d12 = 1, d23 = 4, d13 = 9, d34 = 16, d24 = 36, d14 = 49. A random
# community location relabels the communities, so each pair's random value is
# one of the six observed values; in the limit the lower-tail probabilities
# P(random <= observed) are 1/6, 2/6, 3/6, 4/6, 5/6 and 1.
#
# With a finite number of data sets the probabilities follow from the
# permutations drawn: the program's generator and permutation lists as
# numeric_random.py replays them (MT19937 from numpy, GSL's reject-and-divide
# draw, the forward Fisher-Yates shuffle of 1..n). Random data set k puts in
# column c the observed column perm[c] - 1. The observed data are the first
# of the niter data sets (every count starts at 1); p = count / niter.
#
# The script writes the expected report section (after its heading), the
# probability file, the frequency-distribution file and the resemblance
# matrices of the random-data file. Seed 36 makes the six probabilities all
# different (1/6 .. 6/6), so a pair read for another one shows.
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from numeric_random import Gen, rnd_list  # noqa: E402

SEED, NITER, DIGITS = 36, 6, 6
W = [[1, 2, 4, 8], [1, 1, 1, 1]]
N = 4


def d2(a, b):
    return sum((x - y) ** 2 for x, y in zip(a, b))


def resemblances(columns):
    m = [[0.0] * N for _ in range(N)]
    for i in range(N):
        for j in range(i + 1, N):
            m[i][j] = round(float(d2(columns[i], columns[j])), 6)
    return m


def g(x, digits=DIGITS):
    return "%.*g" % (digits, x)


def width(m):
    return max(len(g(v)) for row in m for v in row)


def print_matrix(m):
    w = width(m)
    return "".join("".join("%*.*g\t" % (w, DIGITS, v) for v in row) + "\n" for row in m)


def print_half_matrix(m):
    w = width(m)
    out = ""
    for i in range(N):
        out += "".join(("%*s\t" % (w, "")) if j < i else ("%*.*g\t" % (w, DIGITS, m[i][j])) for j in range(N))
        out += "\n"
    return out


def c_string(s):
    return '"' + s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n") + '"'


def main():
    gen = Gen(SEED)
    observed_columns = [[W[r][c] for r in range(len(W))] for c in range(N)]
    obs = resemblances(observed_columns)
    pairs = [(i, j) for i in range(N) for j in range(i + 1, N)]
    values = {p: [obs[p[0]][p[1]]] for p in pairs}
    counts = {p: 1 for p in pairs}
    random_matrices = []
    perms = []
    for k in range(2, NITER + 1):
        perm = rnd_list(gen, N)
        perms.append(perm)
        rnd = resemblances([observed_columns[perm[c] - 1] for c in range(N)])
        random_matrices.append(rnd)
        for p in pairs:
            v = rnd[p[0]][p[1]]
            values[p].append(v)
            if v <= obs[p[0]][p[1]]:
                counts[p] += 1
    prob = {p: counts[p] / NITER for p in pairs}

    report = [row[:] for row in obs]
    for (i, j) in pairs:
        report[j][i] = prob[(i, j)]
    report_text = ("\nProbabilities P(Xo < X) are given below the diagonal.\n"
                   "Nominal resemblances (X) (option 6) are given in the upper half matrix.\n"
                   "Nominal resemblances (upper half), probabilities (below diagonal):\n" + print_matrix(report))

    prn = "".join("%g\n" % (prob[(i, j)] if j > i else 0.0) for i in range(N) for j in range(i, N))

    classes = min(max(int(np.float32(NITER) * np.float32(0.1)), 2), 30)
    rnd_text = "%d\n" % classes
    for p in pairs:
        x = np.array(values[p], dtype=np.float32)
        lo, hi = x.min(), x.max()
        freq = [0] * classes
        for v in x:
            if v == lo:
                freq[0] += 1
            elif v == hi:
                freq[classes - 1] += 1
            else:
                freq[int(np.ceil((v - lo) * np.float32(classes) / (hi - lo))) - 1] += 1
        limits = [np.float32((c + 1) * (hi - lo) / np.float32(classes) + lo) for c in range(classes)]
        mean = float(np.mean(x.astype(np.float64)))
        sd = float(np.std(x.astype(np.float64), ddof=1))
        rnd_text += "".join("%d\t" % f for f in freq) + "\n"
        rnd_text += "".join("%-.*g\t" % (DIGITS, float(v)) for v in limits + [obs[p[0]][p[1]], prob[p], mean, sd]) + "\n"

    rda = "Observed data:\n\nObserved resemblance matrix:\n" + print_half_matrix(obs)
    for k, m in enumerate(random_matrices, start=2):
        rda += "\nRandom data, iteration %d:\n\nRandom resemblance matrix, iteration %d:\n" % (k, k)
        rda += print_half_matrix(m) + "\n\n"

    print("# seed %d, niter %d; permutations drawn:" % (SEED, NITER))
    for k, perm in enumerate(perms, start=2):
        print("#   data set %d: %s" % (k, perm))
    print("# probabilities:", {"%d-%d" % (i + 1, j + 1): "%d/%d" % (counts[(i, j)], NITER) for (i, j) in pairs})
    print("report", c_string(report_text))
    print("PrN.txt", c_string(prn))
    print(".Rnd", c_string(rnd_text))
    print("RDa.txt", c_string(rda))


main()
