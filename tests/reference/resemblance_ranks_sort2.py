# Order among equal keys left by the library's quicksort (median of three,
# insertion below 8 elements, larger part pushed), transcribed independently
# from its description in plain Python, for tests/resemblance/ranks_test.cpp.
# Run: /usr/bin/python3 resemblance_ranks_sort2.py > resemblance_ranks_sort2.out


def sort2(arr, brr):
    """arr, brr: 1-based lists (index 0 unused)."""
    n = len(arr) - 1
    l, ir, stack = 1, n, []
    while True:
        if ir - l < 7:
            for j in range(l + 1, ir + 1):
                a, b = arr[j], brr[j]
                i = j - 1
                while i >= l and arr[i] > a:
                    arr[i + 1], brr[i + 1] = arr[i], brr[i]
                    i -= 1
                arr[i + 1], brr[i + 1] = a, b
            if not stack:
                return
            ir = stack.pop()
            l = stack.pop()
        else:
            def ex(u, v):
                arr[u], arr[v] = arr[v], arr[u]
                brr[u], brr[v] = brr[v], brr[u]
            k = (l + ir) // 2
            ex(k, l + 1)
            if arr[l + 1] > arr[ir]: ex(l + 1, ir)
            if arr[l] > arr[ir]: ex(l, ir)
            if arr[l + 1] > arr[l]: ex(l + 1, l)
            i, j = l + 1, ir
            a, b = arr[l], brr[l]
            while True:
                i += 1
                while arr[i] < a: i += 1
                j -= 1
                while arr[j] > a: j -= 1
                if j < i: break
                ex(i, j)
            arr[l], brr[l] = arr[j], brr[j]
            arr[j], brr[j] = a, b
            if ir - i + 1 >= j - l:
                stack += [i, ir]
                ir = j - 1
            else:
                stack += [l, j - 1]
                l = i


x = [3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4]
a = [0] + list(x)
b = [0] + list(range(1, len(x) + 1))
sort2(a, b)
print("RankVector of 20 values:", b[1:])
print("sorted values:", a[1:])
