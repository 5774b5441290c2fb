"""Reference values of the Bayesian probabilities of group membership
(numeric/bayes.hpp), computed directly with numpy in double precision.

Training set: groups 1 = objects 1-3, 2 = objects 4-5; states of variable 1
(1,2,1,2,1), of variable 2 (1,1,2,2,2). BayesCont replaces a zero conditional
probability (and an unseen state) by FLT_MIN, priors are the root of the
product of the mean probabilities of the group given each observed state;
Bayes uses the raw conditional probabilities and priors n_g / N. A missing
state leaves its variable out of the likelihood.
Run: /usr/bin/python3 numeric_bayes.py > numeric_bayes.out
"""
import numpy as np

FLT_MIN = float(np.finfo(np.float32).tiny)


def tables(groups, states):
    G = max(groups) + 1
    V = len(states)
    S = [max(s) for s in states]
    counts = [np.zeros((G, S[v])) for v in range(V)]
    for v in range(V):
        for o, g in enumerate(groups):
            counts[v][g, states[v][o] - 1] += 1
    return counts, S


def cont(groups, states, new):
    counts, S = tables(groups, states)
    G = counts[0].shape[0]
    prior = np.ones(G)
    P = []
    for c in counts:
        p = c / c.sum(axis=1, keepdims=True)
        p[p == 0] = FLT_MIN
        P.append(p)
        m = c.sum(axis=0)
        m[m == 0] = FLT_MIN
        Q = c / m
        prior *= Q.sum(axis=1) / Q.sum()
    prior = np.sqrt(prior)
    return classify(P, S, prior, new, FLT_MIN)


def raw(groups, states, new):
    counts, S = tables(groups, states)
    N = len(groups)
    G = counts[0].shape[0]
    prior = np.ones(G)
    P = []
    for c in counts:
        ng = c.sum(axis=1)
        P.append(c / ng[:, None])
        prior *= ng / N
    return classify(P, S, np.sqrt(prior), new, 0.0)


def classify(P, S, prior, new, unseen):
    L = np.ones(len(prior))
    for v, s in enumerate(new):
        if s is None:
            continue
        L = L * (P[v][:, s - 1] if s <= S[v] else unseen)
    lp = L * prior
    with np.errstate(invalid="ignore"):
        return lp / lp.sum()


groups = [0, 0, 0, 1, 1]
states = [[1, 2, 1, 2, 1], [1, 1, 2, 2, 2]]
for new in [(1, 2), (2, 2), (1, 1), (3, 2), (None, 2)]:
    print("new", new, "BayesCont", cont(groups, states, new), "Bayes", raw(groups, states, new))
one = ([0, 0, 1, 1], [[1, 1, 1, 2]])
print("one variable, state 1: BayesCont", cont(*one, (1,)), "Bayes", raw(*one, (1,)))
print("exact: 2 - sqrt 2 =", 2 - np.sqrt(2), " sqrt 2 - 1 =", np.sqrt(2) - 1)
