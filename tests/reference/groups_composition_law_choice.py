"""The numbers behind the choice of the random composition law.

A table takes the placement law when at least 8 of 64 trial placements (made
on a generator of their own, the same for every seed) meet no dead end. For a
table whose placements meet no dead end with probability p, the number of
successes is binomial (64, p); the placement then costs 1/p attempts per
random set on average. This prints the chance that a table passes the trials
for several p, and the 99.9 % quantile of chi-square with 11 degrees of
freedom that the test of 12 seeds' probabilities uses.

Then, written here anew from the rule, the trial placements themselves and
their counts of successes on the tables of the tests: the splitmix64 stream
from 20260515 (u = the top 53 bits / 2^53), the records (OTU by OTU, in
decreasing number of presences, ties in row order, unless an order is given)
placed one by one, each in a community drawn uniformly (int(u m)), drawn
again while the community is full or holds the OTU, after 10 m refusals
drawn among those that can take it (int(u k)); a record that none can take
ends the trial (a dead end). The trials take the communities in decreasing
order of richness, so the count is the same for every order of the
communities; "file order" shows the count the earlier rule gave with the
communities in the order listed, and how many of 100 random orders of the
communities it sent to the placement.

Run: /usr/bin/python3 groups_composition_law_choice.py > groups_composition_law_choice.out
"""
import random

from scipy.stats import binom, chi2

TRIALS, SUCCESSES = 64, 8

print(f"trials {TRIALS}, successes needed {SUCCESSES}")
for denominator in (2, 4, 8, 16, 32, 50, 100, 1000):
    p = 1.0 / denominator
    passes = binom.sf(SUCCESSES - 1, TRIALS, p)
    print(f"  p = 1/{denominator:<5d} attempts per set {denominator:5d}: passes with probability {passes:.3e}, "
          f"fails with {1 - passes:.3e}")
print(f"chi-square 11 df, 99.9 % quantile: {chi2.ppf(0.999, 11):.3f}")

MASK = (1 << 64) - 1


class TrialStream:
    def __init__(self):
        self.state = 20260515

    def __call__(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        z ^= z >> 31
        return (z >> 11) * 2.0 ** -53


def place(otus, richness, u):
    m = len(richness)
    room, held = list(richness), set()
    for o in otus:
        chosen = None
        for _ in range(10 * m + 1):
            c = int(u() * m)
            if room[c] > 0 and (o, c) not in held:
                chosen = c
                break
        if chosen is None:
            can = [c for c in range(m) if room[c] > 0 and (o, c) not in held]
            if not can:
                return False
            chosen = can[int(u() * len(can))]
        room[chosen] -= 1
        held.add((o, chosen))
    return True


def successes(w, order=None, canonical=True):
    counts = [sum(1 for v in row if v) for row in w]
    if order is None:
        order = sorted(range(len(w)), key=lambda i: -counts[i])
    otus = [i for i in order for _ in range(counts[i])]
    richness = [sum(1 for row in w if row[j]) for j in range(len(w[0]))]
    if canonical:
        richness.sort(reverse=True)
    u = TrialStream()
    return sum(place(otus, richness, u) for _ in range(TRIALS))


def rows(text):
    return [[int(ch) for ch in r] for r in text.split()]


def law(count):
    return "placement" if count >= SUCCESSES else "uniform law"


def old_orders(w, n=100):
    shuffle = random.Random(1)
    columns = list(range(len(w[0])))
    passed = 0
    for _ in range(n):
        shuffle.shuffle(columns)
        passed += successes([[row[j] for j in columns] for row in w], canonical=False) >= SUCCESSES
    return passed


regular = [[1 if (j - 2 * i) % 60 < 30 else 0 for j in range(60)] for i in range(30)]
tables = [
    ("4 x 6 near the threshold", rows("111100 011101 011111 111010"), None, True),
    ("the same, records in row order", rows("111100 011101 011111 111010"), [0, 1, 2, 3], False),
    ("4 x 7, seven successes", rows("1111110 1101011 1001111 1110110"), None, True),
    ("the same, first cell 0", rows("0111110 1101011 1001111 1110110"), None, True),
    ("the same, first presence moved to the last column", rows("0111111 1101011 1001111 1110110"), None, False),
    ("4 x 7, records of rows 3 4 1 2", rows("1111110 1101011 1001111 1110110"), [2, 3, 0, 1], False),
    ("every OTU in every community, 3 x 4", rows("1111 1111 1111"), None, False),
    ("one presence per OTU, 4 x 3", rows("100 010 001 100"), None, False),
    ("regular 30 x 60", regular, None, False),
]
print("trial placements that meet no dead end, of 64 (communities by decreasing richness):")
for name, w, order, show_old in tables:
    count = successes(w, order)
    line = f"  {name}: {count} ({law(count)})"
    if show_old:
        old = successes(w, order, canonical=False)
        line += f"; file order {old} ({law(old)}), placement in {old_orders(w)} of 100 orders"
    print(line)
