#!/usr/bin/env python3
"""Keeps the folders and libraries one-way.

Lists every cycle between folders in the include graph (a file's
`#include "dir/file.h"` is an edge from its folder to dir) and every cycle
between the libraries the CMake lists link, and exits 1 when there is one.
Usage: check_layers.py [source root]
"""
import os
import re
import subprocess
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def tracked_files(root):
    out = subprocess.run(["git", "-C", root, "ls-files"], capture_output=True, text=True, check=True).stdout
    return [line for line in out.splitlines() if line]


def folder_graph(root, files):
    present = set(files)
    graph = {}
    for path in files:
        if not path.endswith(SOURCE_SUFFIXES):
            continue
        src_dir = os.path.dirname(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for target in INCLUDE.findall(text):
            # Paths from the source root; a bare name is beside the file.
            if target not in present:
                target = os.path.normpath(os.path.join(src_dir, target))
                if target not in present:
                    continue
            dst_dir = os.path.dirname(target)
            if dst_dir != src_dir:
                graph.setdefault(src_dir, {}).setdefault(dst_dir, []).append(f"{path} -> {target}")
    return graph


def cmake_commands(text):
    """(name, [arguments]) of every command call in a CMake list."""
    text = re.sub(r"#[^\n]*", "", text)
    for match in re.finditer(r"\b([A-Za-z_][A-Za-z0-9_]*)\s*\(", text):
        depth, i = 1, match.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield match.group(1).lower(), text[match.end():i - 1].split()


def library_graph(root, files):
    defined, links = set(), []
    keywords = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE"}
    for path in files:
        if os.path.basename(path) != "CMakeLists.txt" and not path.endswith(".cmake"):
            continue
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = f.read()
        for name, args in cmake_commands(text):
            if not args:
                continue
            if name in ("add_library", "add_executable", "qm_add_glob_library"):
                defined.add(args[0])
            if name == "target_link_libraries":
                links += [(args[0], a, path) for a in args[1:] if a not in keywords]
            elif name == "qm_add_glob_library" and "LINK" in args:
                links += [(args[0], a, path) for a in args[args.index("LINK") + 1:]
                          if a not in ("EXCLUDE", "SUBDIRS")]
    graph = {}
    for src, dst, path in links:
        if src in defined and dst in defined and src != dst:
            graph.setdefault(src, {}).setdefault(dst, []).append(f"{path}: {src} links {dst}")
    return graph


def cycles(graph):
    """Strongly connected components of more than one node (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in graph.get(node, {}):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def report(kind, graph):
    found = cycles(graph)
    for component in found:
        members = set(component)
        print(f"{kind} cycle: {', '.join(component)}")
        for src in component:
            for dst, why in sorted(graph.get(src, {}).items()):
                if dst in members:
                    print(f"  {src} -> {dst}  ({len(why)}: {why[0]})")
    return len(found)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    files = tracked_files(root)
    bad = report("folder", folder_graph(root, files)) + report("library", library_graph(root, files))
    if bad:
        sys.stdout.flush()
        print(f"check_layers: {bad} cycle(s); folders and libraries must depend one way only", file=sys.stderr)
        return 1
    print("check_layers: no folder or library cycles")
    return 0


if __name__ == "__main__":
    sys.exit(main())
