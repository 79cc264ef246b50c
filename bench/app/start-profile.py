#!/usr/bin/env python3
"""Where the program's start goes, phase by phase, on a private Xvfb with openbox.

    bench/app/start-profile.py [--bin build/bin] [--runs 5] [--sizes 0,10000,32000]

Each run starts `tessaro -m` on a fresh home (the settings store of a first start
copied in, the history of the given size) and reads the trace marks the program
writes (TESSARO_TRACE_FILE): the time of each mark after the process was spawned.
"cpu" is the processor time the process had spent when its window was shown,
which a loaded machine stretches far less than the wall clock.
Figures are medians over --runs; the load average is printed with them.
"""
import argparse
import os
import runpy
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import types

here = os.path.dirname(os.path.abspath(__file__))
# The homes, histories and /proc readers of the program bench.
pb = types.SimpleNamespace(**runpy.run_path(os.path.join(here, "program-bench.py")))


def marks(path):
    out = {}
    with open(path) as f:
        for line in f:
            name, ns = line.split()
            out.setdefault(name, int(ns))
    return out


def one_start(binary, home):
    t0 = time.monotonic_ns()
    p = subprocess.Popen([binary + "/tessaro", "-m"], env=home.env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    cpu = None
    while True:
        try:
            with open(home.dir + "/trace", "rb") as f:
                if b"window-shown" in f.read():
                    cpu = pb.cpu_seconds(p.pid)
                    break
        except OSError:
            pass
        if p.poll() is not None:
            sys.exit("tessaro ended while starting")
        time.sleep(0.001)
    p.send_signal(signal.SIGTERM)
    p.wait()
    m = marks(home.dir + "/trace")
    return {k: (v - t0) / 1e6 for k, v in m.items()}, cpu * 1000


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default="build/bin")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--sizes", default="0,10000,32000")
    a = ap.parse_args()
    binary = os.path.abspath(a.bin)
    root = tempfile.mkdtemp(prefix="tessaro-start-profile-")
    xvfb, wm = pb.start_display()
    try:
        first = pb.Home(root)
        p, _ = first.start(binary)
        time.sleep(0.5)
        p.send_signal(signal.SIGTERM)
        p.wait()
        reg = root + "/user.reg"
        shutil.copy(first.dir + "/config/tessaro/user.reg", reg)
        first.drop()
        load = open("/proc/loadavg").read().split()[:3]
        print(f"machine: {os.cpu_count()} cores, load {' '.join(load)}, {a.runs} runs, medians in ms")
        for size in [int(s) for s in a.sizes.split(",")]:
            hist = None
            if size:
                hist = f"{root}/h{size}"
                pb.write_history(hist, size)
            rows, cpus = [], []
            for _ in range(a.runs):
                home = pb.Home(root, reg, hist)
                m, cpu = one_start(binary, home)
                rows.append(m)
                cpus.append(cpu)
                home.drop()
            names = sorted(rows[0], key=lambda k: rows[0][k])
            print(f"\nhistory {size}: " + ", ".join(
                f"{n} {statistics.median(r[n] for r in rows if n in r):.0f}" for n in names)
                + f"; cpu at window-shown {statistics.median(cpus):.0f}")
    finally:
        wm.terminate()
        xvfb.terminate()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
