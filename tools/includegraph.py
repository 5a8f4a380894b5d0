#!/usr/bin/env python3
"""Include circles in a source tree (default: app/).

A header and the source of the same name are one unit; tests/ folders are left out. An
include is looked up beside the including file first, then under ROOT.
Prints which folders include which, the circles between folders and the circles
between units, and exits 1 when there is any circle.

    tools/includegraph.py [ROOT]
"""
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_graph(root):
    edges = defaultdict(set)
    units = set()
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d != 'tests']
        for name in files:
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(folder, name)
            unit = os.path.relpath(os.path.splitext(path)[0], root)
            units.add(unit)
            with open(path, encoding='utf-8', errors='replace') as text:
                for line in text:
                    found = INCLUDE.match(line)
                    if not found:
                        continue
                    # As the compiler looks: beside the including file first, then the root.
                    for base in (folder, root):
                        path_found = os.path.join(base, found.group(1))
                        if os.path.exists(path_found):
                            target = os.path.relpath(os.path.splitext(path_found)[0], root)
                            if target != unit:
                                edges[unit].add(target)
                            break
    return units, edges


def circles(nodes, edges):
    """Strongly connected parts of more than one node (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for other in sorted(edges.get(node, ())):
            if other not in index:
                visit(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
        if low[node] == index[node]:
            part = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                part.append(member)
                if member == node:
                    break
            if len(part) > 1:
                found.append(sorted(part))

    sys.setrecursionlimit(10000)
    for node in sorted(nodes):
        if node not in index:
            visit(node)
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else 'app'
    units, edges = read_graph(root)
    folder_of = lambda unit: unit.split('/')[0] if '/' in unit else '.'
    folder_edges = defaultdict(set)
    for unit, targets in edges.items():
        for target in targets:
            if folder_of(unit) != folder_of(target):
                folder_edges[folder_of(unit)].add(folder_of(target))
    for folder in sorted(folder_edges):
        print(f'{folder} -> {", ".join(sorted(folder_edges[folder]))}')
    between_folders = circles({folder_of(u) for u in units}, folder_edges)
    between_units = circles(units, edges)
    for part in between_folders:
        print('folder circle:', ' '.join(part))
    for part in between_units:
        print('unit circle:', ' '.join(part))
    if not between_folders and not between_units:
        print('no include circles')
    return 1 if between_folders or between_units else 0


if __name__ == '__main__':
    sys.exit(main())
