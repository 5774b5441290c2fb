# The Mantel r of the address-space test of the single-statistic workers
# (tests/functional/single_statistic_workers_test.cpp): 2,100 points, A the
# distances |sin(0.7 i) - sin(0.7 j)|, B = A + 0.5 |cos(0.3 i) - cos(0.3 j)|,
# the Pearson correlation over the pairs i < j.
import numpy as np

n = 2100
i = np.arange(n)
x, y = np.sin(0.7 * i), np.cos(0.3 * i)
A = np.abs(x[:, None] - x[None, :])
B = A + 0.5 * np.abs(y[:, None] - y[None, :])
upper = np.triu_indices(n, 1)
print(repr(np.corrcoef(A[upper], B[upper])[0, 1]))
