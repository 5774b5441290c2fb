# Exact permutation probabilities of the velocity correlations (option 1,
# w = 3) as the program counts them: correlations of the float data in the
# float arithmetic of Correlation2Vec (centred and scaled sides, products
# summed in float), a permuted |r| counting when it is above |r_obs| or within
# one float ulp of it. Exact ties of real arithmetic can fall 2 ulps apart in
# float (window 2: 0.1667 here against 0.2333 in real arithmetic, see
# dynamics_velocity.R).
import itertools
import numpy as np

V = np.array([.4, .3, .5, .1, .2], dtype=np.float32)
H = np.array([1, 1.5, 1.2, 2, 1.7, 1.1], dtype=np.float32)


def standardize(a):
    m = np.float64(a.astype(np.float64).sum()) / len(a)
    c = (a.astype(np.float64) - m).astype(np.float32)
    ss = np.float64(sum(np.float64(np.float32(v * v)) for v in c))
    d = np.sqrt(ss) if ss > 0 else 1.0
    return (c.astype(np.float64) / d).astype(np.float32)


def corr(x, y):
    a, b = standardize(x), standardize(y)
    s = np.float32(0)
    for i in range(len(a)):
        s = np.float32(s + np.float32(a[i] * b[i]))
    return s


def at_least(r, obs):
    r, obs = abs(np.float32(r)), abs(np.float32(obs))
    ulps = abs(int(r.view(np.int32)) - int(obs.view(np.int32)))
    return ulps <= 1 or r > obs


perms = [V[list(p)] for p in itertools.permutations(range(5))]
whole = corr(V, H[:5])
print("whole", sum(at_least(corr(p, H[:5]), whole) for p in perms) / 120)
for k in range(3):
    obs = corr(V[k:k + 3], H[k:k + 3])
    print("window", k + 1, sum(at_least(corr(p[k:k + 3], H[k:k + 3]), obs) for p in perms) / 120)
