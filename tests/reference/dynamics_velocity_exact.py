# The exact probabilities of dynamics_velocity.R, in numpy: option 1, w = 3,
# over all 120 orders of the velocities, |r_perm| >= |r_obs| - 1e-6 (ties of
# real arithmetic), the observed order included.
# Prints: exact P option 1 whole 0.05 windows [0.6, 0.2333, 0.1]
import itertools
import numpy as np

V = np.array([.4, .3, .5, .1, .2])
H = np.array([1, 1.5, 1.2, 2, 1.7, 1.1])
n, w = 6, 3


def cor(a, b):
    return np.corrcoef(a, b)[0, 1]


orders = [np.array(p) for p in itertools.permutations(V)]
eps = 1e-6
pw = np.mean([abs(cor(p, H[:5])) >= abs(cor(V, H[:5])) - eps for p in orders])
pk = [np.mean([abs(cor(p[k:k + w], H[k:k + w])) >= abs(cor(V[k:k + w], H[k:k + w])) - eps for p in orders])
      for k in range(n - w)]
print("exact P option 1 whole", round(pw, 4), "windows", [round(x, 4) for x in pk])
