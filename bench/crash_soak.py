#!/usr/bin/env python3
"""Kills a real `vorl --apply` at random instants, many times, and checks that `vorl undo` always
brings every file back.

    bench/crash_soak.py [KILLS] [--vorl PATH] [--seed N] [--mode MODE]   (default 1000 kills, kill)

The batch: 2,000 files in four folder depths, each holding its own path; a tenth of them in swap
cycles of two and three names from a CSV list, the rest renamed by an Add step, applied with
`-r d --apply`. Each round starts the batch, sends SIGKILL after a random delay (up to a little
more than a whole batch takes), then runs `vorl undo`; in one round of five that undo is killed
too and run again. Then every file must be back under its own name. Counted: files lost (content
found nowhere), stranded (under a hidden temporary name), misnamed (content under another name),
and undo failures (an undo that exits with an error, or a batch still recorded afterwards).

Modes beyond the plain kill:
  skip     the batch runs with --skip-errors, and one folder of four files is read-only, so that
           those files are skipped; otherwise as kill.
  signal   SIGINT or SIGTERM (one each in turn) instead of SIGKILL: the batch must end by itself
           with status 130 or 143 (or 0 when it was done), leave nothing hidden and no record.
  race     while the batch (or, in one round of five, its undo) runs, another process creates
           files at names the batch frees and at names it needs, and leaves them. Counted beyond the
           above: foreign files moved (not where they were made, or changed). A file of the batch
           whose old name a foreign file holds counts as under its right name beside it, numbered
           ("name 2.txt"); undo then ends with status 1 and keeps the batch, which is expected.
"""
import argparse
import errno
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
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


def run(cmd, env, cwd, kill_after=None, sig=signal.SIGKILL):
    """(status, stderr, whether the signal was sent); after a SIGKILL the status is None."""
    p = subprocess.Popen(cmd, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if kill_after is None:
        _, err = p.communicate()
        return p.returncode, err.decode(errors="replace"), False
    try:
        _, err = p.communicate(timeout=kill_after)
        return p.returncode, err.decode(errors="replace"), False
    except subprocess.TimeoutExpired:
        p.send_signal(sig)
        _, err = p.communicate()
        return (None if sig == signal.SIGKILL else p.returncode), err.decode(errors="replace"), True


FOREIGN = "foreign:"


def numbered(f):
    stem, ext = os.path.splitext(f)
    return f"{stem} 2{ext}"


def check(work, files):
    """(lost, stranded, misnamed, foreign files moved) against the original layout."""
    where = {}
    stranded = moved = 0
    for dirpath, dirnames, filenames in os.walk(os.path.join(work, "d")):
        for name in dirnames + filenames:
            if name.startswith(".quorvane-"):
                stranded += 1
        for name in filenames:
            path = os.path.join(dirpath, name)
            with open(path) as f:
                content = f.read()
            rel = os.path.relpath(path, work)
            if content.startswith(FOREIGN):
                moved += content != FOREIGN + rel
            else:
                where[content] = rel
    lost = sum(1 for f in files if f not in where)
    # A file whose old name a foreign file holds is rightly beside it, numbered.
    held = lambda f: os.path.exists(os.path.join(work, f)) and where.get(f) != f
    misnamed = sum(1 for f in files if f in where and where[f] != f and not (held(f) and where[f] == numbered(f)))
    return lost, stranded, misnamed, moved


class Racer:
    """Another program: creates files at free names among `names` (never replacing anything) while
    it runs, and leaves them; only once `begun()` holds (a file there before the batch lists its
    files is one of the batch's own)."""

    def __init__(self, work, names, rng, begun=lambda: True):
        self.work, self.names, self.rng, self.begun = work, names, rng, begun
        self.stop = threading.Event()
        self.made = 0
        self.thread = threading.Thread(target=self.run)

    def run(self):
        while not self.stop.is_set() and not self.begun():
            time.sleep(0.0002)
        while not self.stop.is_set():
            rel = self.rng.choice(self.names)
            try:
                fd = os.open(os.path.join(self.work, rel), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
            except OSError as e:
                if e.errno not in (errno.EEXIST, errno.ENOENT):
                    raise
                continue
            os.write(fd, (FOREIGN + rel).encode())
            os.close(fd)
            self.made += 1
            time.sleep(0.0002)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kills", nargs="?", type=int, default=1000)
    ap.add_argument("--vorl", default=os.path.join(ROOT, "build", "cli", "vorl"))
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--mode", choices=["kill", "skip", "signal", "race"], default="kill")
    args = ap.parse_args()
    rng = random.Random(args.seed)

    top = tempfile.mkdtemp(prefix="vorl-soak-")
    work, home = os.path.join(top, "work"), os.path.join(top, "home")
    locked = os.path.join(work, "d", "p4", "q4", "r4")  # read-only in skip mode: its files are skipped
    files = []

    def afresh():
        if os.path.isdir(locked):
            os.chmod(locked, 0o755)
        for folder in (work, home):
            if os.path.isdir(folder):
                shutil.rmtree(folder)
        os.makedirs(home)
        files[:] = make_corpus(work)
        if args.mode == "skip":
            os.chmod(locked, 0o555)

    afresh()
    rows, listed = cycles_csv(files)
    csv = os.path.join(top, "cycles.csv")
    with open(csv, "w") as f:
        f.write("\n".join(rows) + "\n")
    env = dict(os.environ, HOME=home, TZ="UTC")
    batch = [args.vorl, "--csv", csv, "--json", '[{"type":"add","text":"x_","pos":"Prefix"}]', "-r", "d", "--apply"]
    if args.mode == "skip":
        batch.append("--skip-errors")
    undo = [args.vorl, "undo"]
    history = os.path.join(home, "Library", "Application Support", "Quorvane", "history")
    # Names a racer takes: those a cycle frees and needs, old names and new ones.
    cycled = [r.split(",")[0] for r in rows]
    race_names = cycled + files[::7] + [os.path.join(os.path.dirname(f), "x_" + os.path.basename(f)) for f in files[::7]]

    def pending():
        return os.path.isdir(history) and any(n.endswith(".pending") for n in os.listdir(history))

    # How long a whole batch and its undo take here, and when the batch begins to change things
    # (its record appears), to spread the kills over the part that matters.
    t = time.monotonic()
    p = subprocess.Popen(batch, env=env, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    begins = None
    while p.poll() is None:
        if begins is None and pending():
            begins = time.monotonic() - t
        time.sleep(0.0005)
    whole = time.monotonic() - t
    assert p.returncode == 0
    begins = begins if begins is not None else 0.0
    t = time.monotonic()
    assert run(undo, env, work)[0] == 0
    whole_undo = time.monotonic() - t
    assert check(work, files) == (0, 0, 0, 0)

    kills = mid_batch = undo_kills = rounds = 0
    lost = stranded = misnamed = moved = undo_failures = stop_failures = foreign = 0
    stops = [signal.SIGINT, signal.SIGTERM]
    while kills < args.kills:
        rounds += 1
        at = rng.uniform(begins * 0.9, whole * 1.1)
        racing_undo = False
        if args.mode == "race":
            racing_undo = rng.random() < 0.2
            if racing_undo:
                status, err, _ = run(batch, env, work)
                with Racer(work, race_names, rng) as racer:
                    run(undo, env, work)
            else:
                with Racer(work, race_names, rng, pending) as racer:
                    run(batch, env, work)
            foreign += racer.made
            kills += 1
            undo_kills += racing_undo  # here: rounds whose undo was raced
        elif args.mode == "signal":
            sig = stops[rounds % 2]
            status, err, sent = run(batch, env, work, kill_after=at, sig=sig)
            kills += sent
            if not sent:  # as for kills: the next instant from a shorter span
                whole = max(begins * 1.2, whole * 0.95)
            mid_batch += sent and os.path.isdir(history) and any(n.endswith(".json") for n in os.listdir(history))
            # A signal before the batch begins ends the program as usual; from then on it stops it.
            if status not in (0, 128 + sig, -sig) or pending() or check(work, files)[1]:
                stop_failures += 1
                print(f"round {rounds}: stop by {sig}: status {status}, record left {pending()}: {err.strip()}",
                      file=sys.stderr)
        else:
            _, _, killed = run(batch, env, work, kill_after=at)
            if not killed:  # the machine got faster: draw the next instant from a shorter span
                whole = max(begins * 1.2, whole * 0.95)
            if killed:
                kills += 1
                mid_batch += pending()  # killed once it had begun to change things
        if args.mode != "race" and rng.random() < 0.2:
            if run(undo, env, work, kill_after=rng.uniform(0, whole_undo * 1.2))[2]:
                undo_kills += 1
                kills += 1
        for _ in range(2):  # a batch with a file numbered beside a foreign one stays; once is enough
            status, err, _ = run(undo, env, work)
            if status == 0 or err.strip() == "nothing to undo":
                break
            if args.mode == "race" and status == 1 and "not every file is back" in err:
                continue
            undo_failures += 1
            print(f"round {rounds}: undo failed: {err.strip()}", file=sys.stderr)
            break
        left = [n for n in os.listdir(history) if not n.startswith(".")] if os.path.isdir(history) else []
        if left and args.mode != "race":
            undo_failures += 1
            print(f"round {rounds}: history still holds {left}", file=sys.stderr)
        counts = check(work, files)
        lost, stranded, misnamed, moved = (a + b for a, b in zip((lost, stranded, misnamed, moved), counts))
        if rounds % 50 == 0:
            print(f"  {rounds} rounds, {kills} kills ({mid_batch} mid-batch): lost {lost}, stranded {stranded}, "
                  f"misnamed {misnamed}, foreign moved {moved}, undo failures {undo_failures}", flush=True)
        if args.mode == "race" or counts != (0, 0, 0, 0) or left:
            if counts != (0, 0, 0, 0):
                print(f"round {rounds}: lost {counts[0]}, stranded {counts[1]}, misnamed {counts[2]}, "
                      f"foreign moved {counts[3]}; starting afresh", file=sys.stderr)
            afresh()

    what = {"kill": "kills", "skip": "kills of --skip-errors batches", "signal": "SIGINT/SIGTERM",
            "race": "raced batches"}[args.mode]
    print(f"{rounds} rounds, {kills} {what} ({mid_batch} of batches mid-way, {undo_kills} of undos); "
          f"{len(files)} files, {listed} in cycles; batch {whole * 1000:.0f} ms (changes from {begins * 1000:.0f} ms), "
          f"undo {whole_undo * 1000:.0f} ms")
    if args.mode == "race":
        print(f"foreign files made {foreign}, moved {moved} ({undo_kills} rounds raced the undo, the rest the batch)")
    if args.mode == "signal":
        print(f"stops that were not clean {stop_failures}")
    print(f"lost {lost}, stranded {stranded}, misnamed {misnamed}, undo failures {undo_failures}")
    if os.path.isdir(locked):
        os.chmod(locked, 0o755)
    shutil.rmtree(top)
    return 0 if lost == stranded == misnamed == moved == undo_failures == stop_failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
