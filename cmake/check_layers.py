#!/usr/bin/env python3
"""Checks that the folders of src/ form layers: a file may include headers of its own folder and of
the folders listed before it, never of one listed after it (so no two folders include each other).

usage: check_layers.py SOURCE_DIR FOLDER...   (the folders lowest first, as the build lists them)
Prints every include that points up and exits 1 when there is one.
"""
import os
import re
import sys


def main():
    source, order = sys.argv[1], sys.argv[2:]
    rank = {folder: i for i, folder in enumerate(order)}

    def folder_of(path):
        # The deepest listed folder that holds the path.
        best = None
        for folder in order:
            if path.startswith(folder + '/') and (best is None or len(folder) > len(best)):
                best = folder
        return best

    src = os.path.join(source, 'src')
    upward = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(('.cpp', '.hpp')):
                continue
            path = os.path.relpath(os.path.join(root, name), src)
            mine = folder_of(path)
            if mine is None:
                upward.append(f'{path}: not in a listed folder')
                continue
            with open(os.path.join(root, name), encoding='utf-8') as f:
                text = f.read()
            for line, include in enumerate(re.findall(r'^#include "([^"]+)"', text, re.M)):
                theirs = folder_of(include)
                if theirs is not None and rank[theirs] > rank[mine]:
                    upward.append(f'src/{path} ({mine}) includes {include} ({theirs}), a layer above it')
    for entry in upward:
        print(entry)
    return 1 if upward else 0


if __name__ == '__main__':
    sys.exit(main())
