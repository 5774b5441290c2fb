#!/usr/bin/env python3
"""List the include cycles between the files of a source tree.

    python3 tools/include_cycles.py src

A header and the source file of the same name (ordination.hpp and
ordination.cpp) are one unit: what either includes, the unit includes. Unit A
depends on unit B when a file of A includes a header of B. Every group of units
that reach each other through such includes is a cycle; for each group the
script prints its units, the shortest cycle through each of them, and the
include lines that close those cycles.

Includes are looked up relative to the including file's folder first, then to
the root given on the command line (how the build's include path finds them);
system headers (<...>) and headers outside the root are ignored.

Exit status: 0 when there is no cycle, 1 when there is one, 2 on bad use.
"""

import os
import re
import sys
from collections import deque

SOURCE_SUFFIXES = (".hpp", ".h", ".cpp", ".cc", ".inl", ".tpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def unit_of(relpath):
    """The unit a file belongs to: its path below the root without suffix."""
    return os.path.splitext(relpath)[0].replace(os.sep, "/")


def read_includes(root):
    """Map each file (relative to root) to its list of (line, included file)."""
    files = {}
    for folder, _, names in os.walk(root):
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(folder, name)
                files[os.path.relpath(path, root)] = path
    includes = {}
    for rel, path in sorted(files.items()):
        found = []
        with open(path, encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, start=1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                name = match.group(1)
                beside = os.path.normpath(os.path.join(os.path.dirname(rel), name))
                from_root = os.path.normpath(name)
                if beside in files:
                    found.append((number, beside))
                elif from_root in files:
                    found.append((number, from_root))
        includes[rel] = found
    return includes


def unit_graph(includes):
    """Edges between units, each with the include lines that make it."""
    edges = {}
    for rel, found in includes.items():
        source = unit_of(rel)
        edges.setdefault(source, {})
        for number, target_file in found:
            target = unit_of(target_file)
            if target == source:
                continue
            edges.setdefault(target, {})
            edges[source].setdefault(target, []).append(f"{rel}:{number}")
    return edges


def strong_components(edges):
    """Tarjan's strongly connected components, without recursion."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    components = []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for succ in successors:
                if succ not in index:
                    index[succ] = low[succ] = counter
                    counter += 1
                    stack.append(succ)
                    on_stack.add(succ)
                    work.append((succ, iter(sorted(edges[succ]))))
                    advanced = True
                    break
                if succ in on_stack:
                    low[node] = min(low[node], index[succ])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                components.append(sorted(component))
    return components


def shortest_cycle_through(node, edges, members):
    """The shortest cycle from node back to node inside one component."""
    previous = {node: None}
    queue = deque([node])
    while queue:
        current = queue.popleft()
        for succ in sorted(edges[current]):
            if succ not in members:
                continue
            if succ == node:
                path = [current]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                path.reverse()
                return path
            if succ not in previous:
                previous[succ] = current
                queue.append(succ)
    return None


def canonical(cycle):
    """A cycle rotated to start at its smallest unit, so repeats compare equal."""
    first = cycle.index(min(cycle))
    return tuple(cycle[first:] + cycle[:first])


def main(argv):
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print("usage: include_cycles.py <source folder>", file=sys.stderr)
        return 2
    root = argv[1]
    edges = unit_graph(read_includes(root))
    cyclic = [c for c in strong_components(edges) if len(c) > 1]
    if not cyclic:
        print(f"no include cycle among the {len(edges)} units of {root}")
        return 0
    for number, component in enumerate(sorted(cyclic), start=1):
        members = set(component)
        print(f"cycle group {number}: {len(component)} units")
        for unit in component:
            print(f"  {unit}")
        cycles = []
        for unit in component:
            cycle = shortest_cycle_through(unit, edges, members)
            if cycle and canonical(cycle) not in cycles:
                cycles.append(canonical(cycle))
        for cycle in sorted(cycles, key=lambda c: (len(c), c)):
            print("  cycle: " + " -> ".join(cycle + (cycle[0],)))
            for a, b in zip(cycle, cycle[1:] + (cycle[0],)):
                print(f"    {a} -> {b}: " + ", ".join(edges[a][b]))
    print(f"{len(cyclic)} include cycle group(s) in {root}")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
