#!/usr/bin/env python3
"""Lists every include that crosses the layer order of the source tree.

The order is read from the top CMakeLists.txt (OX_PLATFORM_LAYERS, then
OX_SYSTEM_LAYERS, lowest first). A file may include headers of its own layer
and of the layers before it. A file belongs to the layer of the longest folder
that holds it: message/messages is a layer of its own inside message. The compiler enforces the same rule; this check
says it in one line per offending include.
"""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
cmake = open(os.path.join(root, "CMakeLists.txt")).read()


def layer_list(name):
    match = re.search(r"set\(%s\s+([^)]*)\)" % name, cmake)
    return match.group(1).split() if match else []


order = layer_list("OX_PLATFORM_LAYERS") + layer_list("OX_SYSTEM_LAYERS")
if not order:
    sys.exit("check_layers: no layer order found in CMakeLists.txt")


def layer_of(path):
    best = None
    for index, folder in enumerate(order):
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(order[best]):
                best = index
    return best


include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
problems = []
for index, folder in enumerate(order):
    for directory, _, files in os.walk(os.path.join(root, folder)):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, root)
            own = layer_of(relative)
            if own != index:
                continue  # a nested layer's file, checked with that layer
            for number, line in enumerate(open(path, errors="replace"), 1):
                found = include.match(line)
                if not found:
                    continue
                target = layer_of(found.group(1))
                if target is not None and target > own:
                    problems.append("%s:%d includes %s (layer %s is above %s)" % (
                        relative, number, found.group(1), order[target], order[own]))
for problem in problems:
    print(problem)
if problems:
    sys.exit(1)
print("layers hold: %d layers" % len(order))
