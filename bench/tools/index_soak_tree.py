#!/usr/bin/python3
"""Fills a folder with `count` empty files over `folders` folders, named
f<n>_x<tag>y.dat with tag = n % tags (four digits), for bench/index_soak.sh."""
import os
import sys


def main():
    root, count, folders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    tags = int(sys.argv[4]) if len(sys.argv) > 4 else 997
    per_folder = -(-count // folders)
    n = 0
    for d in range(folders):
        folder = os.path.join(root, "d%05d" % d)
        os.makedirs(folder, exist_ok=True)
        for _ in range(per_folder):
            if n >= count:
                return
            fd = os.open(os.path.join(folder, "f%d_x%04dy.dat" % (n, n % tags)), os.O_CREAT | os.O_WRONLY, 0o644)
            os.close(fd)
            n += 1


if __name__ == "__main__":
    main()
