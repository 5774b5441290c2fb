"""The values a simulator run holds at once, matrix by matrix as each mode
makes them, and the largest OTU counts that keep a run within 2**28 values.
Prints the figures the simulator's storage tests check."""

CEILING = 2**28


def assembly(s, o, t, f, inter=False, evaluate=False):
    p = f + f * (f - 1) // 2 if inter else f
    inputs = [max(o * t, t * t), max(f * s, f * f), t * p, f * t]
    data = [o * t, p * s, p * s, s * f]
    run = [(s + 1) * o, s * o, s * o, s * o] + [t * s] * 6 + [f * s, o * t]
    test = [o * o, o * o, s * o, s * o, s * o, s * p, s * s, s * s, s * s, s * t] if evaluate else []
    return sum(inputs + data + run + test)


def feedback(s, o, t, f):
    return sum([max(o * t, t * t), f * s, t * f, f * t, o * t, o * (s + 1), o * s, o * s, o * s, t * s, t * s,
                f * s, t * o])


def filtering(n, m, t, f):
    qf, qt = 2 * f + f * (f - 1) // 2, 2 * t + t * (t - 1) // 2
    return sum([m * t, n * f, n * m, t * (1 + qf), t * (1 + qt), n * qf, n * t, t * m * n, t * m * n, t * m * m,
                5 * m * n, m * m, m * m])


def largest(fn):
    lo, hi = 1, 1 << 31
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if fn(mid) <= CEILING:
            lo = mid
        else:
            hi = mid - 1
    return lo


print("assembly 3 sites 20000 OTUs 2 traits 2 factors:", assembly(3, 20000, 2, 2))
print("evaluation, same:", assembly(3, 20000, 2, 2, evaluate=True))
print("evaluation 3x5 OTUs 2 traits 2 factors interactions:", assembly(3, 5, 2, 2, True, True))
print("feedback 4 sites 6 OTUs 3 traits 2 factors:", feedback(4, 6, 3, 2))
print("filtering 4 sites 6 OTUs 3 traits 2 factors:", filtering(4, 6, 3, 2))
print("largest OTUs, evaluation, 3 sites 2 traits 2 factors:", largest(lambda o: assembly(3, o, 2, 2, evaluate=True)))
print("largest OTUs, assembly, 3 sites 2 traits 2 factors:", largest(lambda o: assembly(3, o, 2, 2)))
print("largest OTUs, filtering, 4 sites 3 traits 2 factors:", largest(lambda m: filtering(4, m, 3, 2)))
print("largest OTUs, feedback, 4 sites 3 traits 2 factors:", largest(lambda o: feedback(4, o, 3, 2)))
