#!/usr/bin/env python3
"""Kills a real `vorl --apply` at random instants, many times, and checks that `vorl undo` always
brings every file back.

    bench/crash_soak.py [KILLS] [--vorl PATH] [--seed N]        (default 1000 kills)

The batch: 2,000 files in four folder depths, each holding its own path; a tenth of them in swap
cycles of two and three names from a CSV list, the rest renamed by an Add step, applied with
`-r d --apply`. Each round starts the batch, sends SIGKILL after a random delay (up to a little
more than a whole batch takes), then runs `vorl undo`; in one round of five that undo is killed
too and run again. Then every file must be back under its own name. Counted: files lost (content
found nowhere), stranded (under a hidden temporary name), misnamed (content under another name),
and undo failures (an undo that exits with an error, or a batch still recorded afterwards).
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def make_corpus(work):
    """2,000 files: 500 at each of four depths under d/."""
    files = []
    folders = [("d", 500)]
    folders += [(f"d/p{i}", 100) for i in range(5)]
    folders += [(f"d/p{i}/q{j}", 20) for i in range(5) for j in range(5)]
    folders += [(f"d/p{i}/q{j}/r{k}", 4) for i in range(5) for j in range(5) for k in range(5)]
    for folder, n in folders:
        os.makedirs(os.path.join(work, folder), exist_ok=True)
        for k in range(n):
            files.append(f"{folder}/f{k:04d}.txt")
    for f in files:
        with open(os.path.join(work, f), "w") as out:
            out.write(f)
    return files


def cycles_csv(files):
    """A tenth of the files in cycles of three (and two where three do not fit) within a folder:
    every tenth file of the larger folders, two files of every fifth folder of four."""
    by_folder = {}
    for f in files:
        by_folder.setdefault(os.path.dirname(f), []).append(f)
    rows = []
    small = 0
    for folder, names in sorted(by_folder.items()):
        if len(names) >= 10:
            picked = names[::10]
        else:
            small += 1
            picked = names[:2] if small % 5 == 1 else []
        i = 0
        while i < len(picked):
            size = 2 if len(picked) - i in (2, 4) else 3
            group = picked[i:i + size]
            for k, f in enumerate(group):
                rows.append(f"{f},{os.path.basename(group[(k + 1) % len(group)])}")
            i += size
    return rows, len(rows)


def run(cmd, env, cwd, kill_after=None):
    p = subprocess.Popen(cmd, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if kill_after is None:
        _, err = p.communicate()
        return p.returncode, err.decode(errors="replace"), False
    try:
        _, err = p.communicate(timeout=kill_after)
        return p.returncode, err.decode(errors="replace"), False
    except subprocess.TimeoutExpired:
        p.send_signal(signal.SIGKILL)
        p.communicate()
        return None, "", True


def check(work, files):
    """(lost, stranded, misnamed) against the original layout."""
    where = {}
    stranded = 0
    for dirpath, dirnames, filenames in os.walk(os.path.join(work, "d")):
        for name in dirnames + filenames:
            if name.startswith(".quorvane-"):
                stranded += 1
        for name in filenames:
            path = os.path.join(dirpath, name)
            with open(path) as f:
                where[f.read()] = os.path.relpath(path, work)
    lost = sum(1 for f in files if f not in where)
    misnamed = sum(1 for f in files if f in where and where[f] != f)
    return lost, stranded, misnamed


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kills", nargs="?", type=int, default=1000)
    ap.add_argument("--vorl", default=os.path.join(ROOT, "build", "cli", "vorl"))
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    rng = random.Random(args.seed)

    top = tempfile.mkdtemp(prefix="vorl-soak-")
    work, home = os.path.join(top, "work"), os.path.join(top, "home")
    os.makedirs(home)
    files = make_corpus(work)
    rows, listed = cycles_csv(files)
    csv = os.path.join(top, "cycles.csv")
    with open(csv, "w") as f:
        f.write("\n".join(rows) + "\n")
    env = dict(os.environ, HOME=home, TZ="UTC")
    batch = [args.vorl, "--csv", csv, "--json", '[{"type":"add","text":"x_","pos":"Prefix"}]', "-r", "d", "--apply"]
    undo = [args.vorl, "undo"]
    history = os.path.join(home, "Library", "Application Support", "Quorvane", "history")

    # How long a whole batch and its undo take here, and when the batch begins to change things
    # (its record appears), to spread the kills over the part that matters.
    t = time.monotonic()
    p = subprocess.Popen(batch, env=env, cwd=work, stdout=subprocess.DEVNULL)
    begins = None
    while p.poll() is None:
        if begins is None and os.path.isdir(history) and any(n.endswith(".pending") for n in os.listdir(history)):
            begins = time.monotonic() - t
        time.sleep(0.0005)
    whole = time.monotonic() - t
    assert p.returncode == 0
    begins = begins if begins is not None else 0.0
    t = time.monotonic()
    assert run(undo, env, work)[0] == 0
    whole_undo = time.monotonic() - t
    assert check(work, files) == (0, 0, 0)

    kills = mid_batch = undo_kills = rounds = 0
    lost = stranded = misnamed = undo_failures = 0
    while kills < args.kills:
        rounds += 1
        _, _, killed = run(batch, env, work, kill_after=rng.uniform(begins * 0.9, whole * 1.1))
        if not killed:  # the machine got faster: draw the next instant from a shorter span
            whole = max(begins * 1.2, whole * 0.95)
        if killed:
            kills += 1
            if os.path.isdir(history) and any(n.endswith(".pending") for n in os.listdir(history)):
                mid_batch += 1  # killed once it had begun to change things
        if rng.random() < 0.2:
            if run(undo, env, work, kill_after=rng.uniform(0, whole_undo * 1.2))[2]:
                undo_kills += 1
                kills += 1
        status, err, _ = run(undo, env, work)
        if status != 0 and err.strip() != "nothing to undo":
            undo_failures += 1
            print(f"round {rounds}: undo failed: {err.strip()}", file=sys.stderr)
        left = [n for n in os.listdir(history) if not n.startswith(".")] if os.path.isdir(history) else []
        if left:
            undo_failures += 1
            print(f"round {rounds}: history still holds {left}", file=sys.stderr)
        counts = check(work, files)
        lost, stranded, misnamed = lost + counts[0], stranded + counts[1], misnamed + counts[2]
        if rounds % 50 == 0:
            print(f"  {rounds} rounds, {kills} kills ({mid_batch} mid-batch): lost {lost}, stranded {stranded}, "
                  f"misnamed {misnamed}, undo failures {undo_failures}", flush=True)
        if counts != (0, 0, 0) or left:
            print(f"round {rounds}: lost {counts[0]}, stranded {counts[1]}, misnamed {counts[2]}; starting afresh",
                  file=sys.stderr)
            shutil.rmtree(work)
            shutil.rmtree(home)
            os.makedirs(home)
            make_corpus(work)

    print(f"{rounds} rounds, {kills} kills ({mid_batch} of batches mid-way, {undo_kills} of undos); "
          f"{len(files)} files, {listed} in cycles; batch {whole * 1000:.0f} ms (changes from {begins * 1000:.0f} ms), "
          f"undo {whole_undo * 1000:.0f} ms")
    print(f"lost {lost}, stranded {stranded}, misnamed {misnamed}, undo failures {undo_failures}")
    shutil.rmtree(top)
    return 0 if lost == stranded == misnamed == undo_failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
