# Huffman mean code length L of abundance vectors, on counts truncated to
# millionths of the total (trunc(x * 1e6 / T)), built with heapq.
import heapq
import math


def code_lengths(counts):
    heap = [(c, i, [i]) for i, c in enumerate(counts) if c > 0]
    heapq.heapify(heap)
    lengths = [0] * len(counts)
    tie = len(counts)
    while len(heap) > 1:
        a = heapq.heappop(heap)
        b = heapq.heappop(heap)
        for s in a[2] + b[2]:
            lengths[s] += 1
        heapq.heappush(heap, (a[0] + b[0], tie, a[2] + b[2]))
        tie += 1
    return lengths


def complexity(x):
    if sum(1 for v in x if v > 0) < 3:
        return 0.0
    total = sum(v for v in x if v > 0) or 1
    counts = [math.trunc(v * 1e6 / total) if v > 0 else 0 for v in x]
    lengths = code_lengths(counts)
    return sum(l * c / 1e6 for l, c in zip(lengths, counts))


for x in ([2, 1, 1], [5, 3, 1, 1], [1, 1, 1], [1, 1, 2, 2], [1e9, 1, 1], [1, 1, 1, 1], [3, 1, 1]):
    print(x, "%.7g" % complexity(x))
