#!/usr/bin/env python3
"""List the include cycles between the files of a source tree, and the
includes that run up the layers.

    python3 tools/include_cycles.py src [--layers docs/architecture.md]

A header and the source file of the same name (ordination.hpp and
ordination.cpp) are one unit: what either includes, the unit includes. Unit A
depends on unit B when a file of A includes a header of B. Every group of units
that reach each other through such includes is a cycle; for each group the
script prints its units, the shortest cycle through each of them, and the
include lines that close those cycles.

Quoted includes ("...") are looked up relative to the including file's folder
first, then to the root given on the command line; includes in angle brackets
(<...>) relative to the root only (how the build's include path finds them:
<numeric/x.hpp> names the project's header as "numeric/x.hpp" does). Headers
outside the root (<vector>, <gsl/gsl_matrix.h>) are ignored.

The layers are the table of docs/architecture.md (by default the one beside
the root's parent folder: src/../docs/architecture.md): each row names a
target, its folder (`base/`) or file (`main.cpp`) and the layers it may call
("all of the above" for every row above it). A file may include the headers
of its own folder and of the folders its layer may call; any other include
runs the wrong way and is listed with its line. A folder of the tree that no
row names is an error too: a new folder gets its row first.

Exit status: 0 when there is no cycle and no upward include, 1 when there is
one, 2 on bad use (no such folder, no layer table).
"""

import os
import re
import sys
from collections import deque

SOURCE_SUFFIXES = (".hpp", ".h", ".cpp", ".cc", ".inl", ".tpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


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
                quoted = match.group(1) is not None
                name = match.group(1) if quoted else match.group(2)
                beside = os.path.normpath(os.path.join(os.path.dirname(rel), name))
                from_root = os.path.normpath(name)
                if quoted and beside in files:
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


ROW = re.compile(r"^\|\s*`(\w+)`\s*\|\s*([^|]+?)\s*\|\s*([^|]+?)\s*\|\s*$")


def read_layers(path):
    """From the layer table: {folder or top file: set of folders it may
    include}, with the target names mapped to their folders."""
    rows = []
    with open(path, encoding="utf-8") as text:
        for line in text:
            match = ROW.match(line.strip())
            if match and match.group(1) != "target":
                rows.append((match.group(1), match.group(2).strip(), match.group(3).strip()))
    folder_of = {}
    for target, where, _ in rows:
        name = where.rstrip("/")
        folder_of[target] = name
        folder_of[target.replace("veldra_", "")] = name
    allowed = {}
    above = []
    for target, where, calls in rows:
        name = where.rstrip("/")
        if calls.lower() == "all of the above":
            may = set(above)
        else:
            may = set()
            for word in re.split(r"[,\s]+", calls):
                if word in folder_of:
                    may.add(folder_of[word])
        allowed[name] = may
        above.append(name)
    return allowed


def layer_of(relpath):
    """The row of a file: its top folder, or the file itself at the root."""
    return relpath.replace(os.sep, "/").split("/")[0]


def upward_includes(includes, allowed):
    """Lines that include a header of a layer the including file's layer may
    not call, and the files whose layer has no row."""
    wrong, unknown = [], set()
    for rel, found in sorted(includes.items()):
        source = layer_of(rel)
        if source not in allowed:
            # Files at the root without a row of their own (the entry point
            # of the link checks) include nothing of the layers.
            if "/" in rel.replace(os.sep, "/") or found:
                unknown.add(source)
            continue
        for number, target_file in found:
            target = layer_of(target_file)
            if target == source or target in allowed[source]:
                continue
            wrong.append(f"{rel}:{number} includes {target_file} ({source} may not call {target})")
    return wrong, sorted(unknown)


def main(argv):
    args = argv[1:]
    layers = None
    if len(args) == 3 and args[1] == "--layers":
        layers = args[2]
        args = args[:1]
    if len(args) != 1 or not os.path.isdir(args[0]):
        print("usage: include_cycles.py <source folder> [--layers <architecture.md>]", file=sys.stderr)
        return 2
    root = args[0]
    if layers is None:
        layers = os.path.join(os.path.dirname(os.path.abspath(root)), "docs", "architecture.md")
    if not os.path.isfile(layers):
        print(f"no layer table: {layers} not found", file=sys.stderr)
        return 2
    allowed = read_layers(layers)
    if not allowed:
        print(f"no layer table in {layers}", file=sys.stderr)
        return 2
    includes = read_includes(root)
    wrong, unknown = upward_includes(includes, allowed)
    for folder in unknown:
        print(f"{folder}: no row in the layer table of {layers}")
    for line in wrong:
        print(f"upward include: {line}")
    edges = unit_graph(includes)
    cyclic = [c for c in strong_components(edges) if len(c) > 1]
    if not cyclic:
        print(f"no include cycle among the {len(edges)} units of {root}")
        if wrong or unknown:
            print(f"{len(wrong)} upward include(s), {len(unknown)} folder(s) without a layer in {root}")
            return 1
        print(f"no upward include between the {len(allowed)} layers of {layers}")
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
    if wrong or unknown:
        print(f"{len(wrong)} upward include(s), {len(unknown)} folder(s) without a layer in {root}")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
