# Reference values of the wizard's matrix F (tests/e2e/wizard_test.cpp).
# Run: /usr/bin/python3 tests/reference/wizard_phylogeny.py
import numpy as np

# Form 1: a full distance matrix; any value above 1 on or above the diagonal
# divides every cell by the greatest such value.
D = np.array([[0, 2, 4], [2, 0, 3], [4, 3, 0]], dtype=float)
dmax = D[np.triu_indices(3)].max()
print("form 1 scaled:", (D / dmax if dmax > 1 else D).tolist())

# Form 3: the lower triangle with its diagonal, row by row, mirrored.
vals = [1, .5, 1, .2, .4, 1]
S = np.zeros((3, 3))
S[np.tril_indices(3)] = vals          # numpy fills the lower triangle in file order
S = S + np.tril(S, -1).T
print("form 3:", S.tolist())
