#!/usr/bin/python3
"""Creates, renames and deletes files across the given roots (a third each),
as a package upgrade or a sync client does, until stopped: each minute at a
rate drawn between `low` and `high` changes a second. New names carry a
random tag x<tag>y like the tree's. A pause (SIGSTOP) is not made up for.
Stopped by SIGTERM, it says how many changes it made in all.
Usage: index_soak_churn.py low high tags root [root ...]"""
import os
import random
import signal
import sys
import time


def folders_of(root):
    out = []
    with os.scandir(root) as it:
        for e in it:
            if e.is_dir(follow_symlinks=False) and e.name.startswith("d") and os.stat(e.path).st_dev == os.stat(root).st_dev:
                out.append(e.path)
    return out


def main():
    low, high, tags, roots = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
    folders = [f for r in roots for f in folders_of(r)]
    rnd = random.Random(7)
    known = {}  # folder -> names the churn knows in it
    serial = 0
    total = [0]

    def stop(_sig, _frame):
        print("churn: %d changes" % total[0], flush=True)
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)

    def names_in(folder):
        if folder not in known:
            known[folder] = [n for n in os.listdir(folder) if n.endswith(".dat")]
        return known[folder]

    start = time.monotonic()
    minute = start
    rate = rnd.uniform(low, high)
    done = 0
    while True:
        folder = rnd.choice(folders)
        names = names_in(folder)
        op = done % 3
        tag = "x%04dy" % rnd.randrange(tags)
        try:
            if op == 0 or not names:
                serial += 1
                name = "c%d_%s.dat" % (serial, tag)
                fd = os.open(os.path.join(folder, name), os.O_CREAT | os.O_WRONLY, 0o644)
                os.close(fd)
                names.append(name)
            elif op == 1:
                i = rnd.randrange(len(names))
                serial += 1
                new = "r%d_%s.dat" % (serial, tag)
                target = rnd.choice(folders) if rnd.random() < 0.3 else folder
                if os.stat(target).st_dev != os.stat(folder).st_dev:
                    target = folder
                os.rename(os.path.join(folder, names[i]), os.path.join(target, new))
                names.pop(i)
                names_in(target).append(new)
            else:
                i = rnd.randrange(len(names))
                os.unlink(os.path.join(folder, names.pop(i)))
        except FileNotFoundError:
            known.pop(folder, None)
        done += 1
        total[0] += 1
        now = time.monotonic()
        if now - minute > 60:
            minute, rate = now, rnd.uniform(low, high)
            start, done = now, 0
        ahead = done / rate - (now - start)
        if ahead > 0:
            time.sleep(ahead)
        elif ahead < -1:
            start = now - done / rate


if __name__ == "__main__":
    main()
