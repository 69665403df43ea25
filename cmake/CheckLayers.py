#!/usr/bin/env python3
"""Holds the layers of the tree: no include of runner/, VXAL/ or host/ goes up them.

    python3 CheckLayers.py <source root> <layer table> <exceptions file>

The layer table (cmake/Layers.txt) names the layers from the bottom, each with the folders (or
unit name prefixes) it holds, in rows "<layer>: <prefix>..."; a layer may take several rows in
a row. The longest matching prefix places a file; a file no prefix places is a fault. A unit may include
what sits in its own layer or below. The exceptions file lists, one a line, the upward
includes that are there today ("<unit>: <include as written>"); it can only shrink. Fails
listing every upward include that is not in it, and every line of it that no longer occurs.
"""
import os
import re
import sys

SCANNED = ("runner", "VXAL", "host")
# Where a quoted include is looked for after the including unit's own folder: the include
# folders of the runner and of the project root.
SEARCH = ("runner", ".")
EXTENSIONS = (".h", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if line and not line.startswith("#"):
                yield number, line


def read_layers(path):
    """Returns [(prefix, rank, layer name)], longest prefix first, and the layer names."""
    prefixes, names = [], []
    for number, line in read_lines(path):
        name, sep, rest = line.partition(":")
        if not sep or not rest.split():
            sys.exit(f"{path}:{number}: expected '<layer>: <prefix>...'")
        name = name.strip()
        if not names or names[-1] != name:  # a layer's rows follow one another
            if name in names:
                sys.exit(f"{path}:{number}: layer '{name}' appears twice")
            names.append(name)
        for prefix in rest.split():
            prefixes.append((prefix, len(names) - 1, name))
    prefixes.sort(key=lambda p: -len(p[0]))
    return prefixes, names


def layer_of(rel, prefixes):
    for prefix, rank, name in prefixes:
        if rel.startswith(prefix):
            return rank, name
    return None


def upward_includes(root, prefixes):
    found, unplaced = {}, set()
    for top in SCANNED:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for file in sorted(files):
                if not file.endswith(EXTENSIONS):
                    continue
                unit = os.path.join(folder, file)
                rel = os.path.relpath(unit, root)
                here = layer_of(rel, prefixes)
                if here is None:
                    unplaced.add(rel)
                    continue
                with open(unit, encoding="utf-8", errors="replace") as f:
                    for line in f:
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        name = match.group(1)
                        for base in (folder,) + tuple(os.path.join(root, s) for s in SEARCH):
                            target = os.path.normpath(os.path.join(base, name))
                            if os.path.isfile(target):
                                break
                        else:
                            continue  # generated at build time, or outside the tree
                        there = layer_of(os.path.relpath(target, root), prefixes)
                        if there is not None and there[0] > here[0]:
                            found[f"{rel}: {name}"] = (here[1], there[1])
    return found, unplaced


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    root, table, exceptions_file = sys.argv[1:]
    prefixes, names = read_layers(table)
    found, unplaced = upward_includes(os.path.abspath(root), prefixes)
    listed = {line for _, line in read_lines(exceptions_file)}
    new = sorted(set(found) - listed)
    gone = sorted(listed - set(found))
    faults = []
    if unplaced:
        faults.append(f"These files are in no layer; give their folder one in {table}:")
        faults += [f"  {rel}" for rel in sorted(unplaced)]
    if new:
        faults.append("These includes go up the layers (" + " < ".join(names) + "):")
        faults += [f"  {line}   [{found[line][0]} -> {found[line][1]}]" for line in new]
    if gone:
        faults.append(f"These upward includes are gone; delete their lines from {exceptions_file}:")
        faults += [f"  {line}" for line in gone]
    if faults:
        print("\n".join(faults))
        return 1
    print(f"layers: {len(names)} layers hold; {len(listed)} upward includes remain listed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
