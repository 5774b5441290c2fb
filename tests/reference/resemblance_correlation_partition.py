# Reference values for CorrelationPartition in tests/resemblance/
# conversions_test.cpp (numpy): each row centred on the mean of its present
# values and scaled to unit length over them; r[j][i] = sum over columns
# present in both of row i (first group) times row na + j (second group).
# Run: /usr/bin/python3 resemblance_correlation_partition.py > resemblance_correlation_partition.out
import numpy as np

x = np.array([[1, 2, 3, 4], [0, 1998, 0, 1998], [2, np.nan, 6, 8], [4, 3, 2, 1]], float)
w = x - np.nanmean(x, axis=1, keepdims=True)
w = w / np.sqrt(np.nansum(w * w, axis=1, keepdims=True))
na = 2
r = np.array([[np.nansum(w[i] * w[na + j]) for i in range(na)] for j in range(2)])
np.set_printoptions(precision=12)
print("r[j][i]:")
print(r)
