#!/usr/bin/env python3
"""Stop, bulk add and queries of the running program, on a private Xvfb with openbox.

    bench/app/program-bench.py [--bin build/bin] [--runs 5] [--add 1000]

- stop: `tessaro -m` on a history of 32,000 text clips; once its window is shown
  and `tessaro-cli list` has answered, SIGTERM; the time until the process is
  gone (wall clock) and the processor time it spent meanwhile (user + system,
  from /proc before the signal and wait4() after), which a loaded machine
  stretches far less than the wall clock.
- bulk add: `tessaro-cli add --lines` of --add lines of 200 bytes into a history
  of 10,000 clips, routed to the running program and with no program running;
  clips per second until the command returns (every clip durable by then).
- list: `tessaro-cli list` of the 32,000 clips answered by the running program
  once it has read them; wall clock and the tool's own processor time.
Figures are medians over --runs starts; the load average is printed with them.
"""
import argparse
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def write_history(folder, n):
    os.makedirs(os.path.join(folder, "_thumbnails"), exist_ok=True)
    rnd, used = random.Random(n), set()
    lines = [b"[Root]\r\nClipCount=%d\r\nVersion=1\r\n\r\n[Clips]\r\n" % n]
    for pos in range(n):
        while True:
            stem = "".join(rnd.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(8))
            if stem not in used:
                used.add(stem)
                break
        name = stem + "[1].txt"
        text = b"clip %06d " % (n - pos) + b"x" * 180
        for sub in ("", "_thumbnails"):
            with open(os.path.join(folder, sub, name), "wb") as f:
                f.write(text)
        lines.append(b"Clip%d=0, %s, %s, 1\r\n" % (pos, name.encode(), name.encode()))
    with open(os.path.join(folder, "fat.ini"), "wb") as f:
        f.write(b"".join(lines))


class Home:
    def __init__(self, root, reg=None, history=None):
        self.dir = tempfile.mkdtemp(prefix="home.", dir=root)
        os.makedirs(self.dir + "/run", 0o700)
        os.makedirs(self.dir + "/config/tessaro")
        os.makedirs(self.dir + "/data/Norvane/Tessaro")
        if reg:
            shutil.copy(reg, self.dir + "/config/tessaro/user.reg")
        if history:
            shutil.copytree(history, self.dir + "/data/Norvane/Tessaro/Clipboard")
        d = self.dir
        self.env = dict(os.environ, HOME=d, XDG_DATA_HOME=d + "/data", XDG_CONFIG_HOME=d + "/config",
                        XDG_RUNTIME_DIR=d + "/run", XDG_STATE_HOME=d + "/state",
                        TESSARO_TRACE_FILE=d + "/trace")
        self.env.pop("QT_QPA_PLATFORM", None)

    def start(self, binary):
        t0 = time.monotonic()
        p = subprocess.Popen([binary + "/tessaro", "-m"], env=self.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while True:
            try:
                with open(self.dir + "/trace", "rb") as f:
                    if b"window-shown" in f.read():
                        return p, time.monotonic() - t0
            except OSError:
                pass
            if p.poll() is not None:
                sys.exit("tessaro ended while starting")
            time.sleep(0.002)

    def cli(self, binary, args, data=None):
        t0 = time.monotonic()
        p = subprocess.Popen([binary + "/tessaro-cli"] + args, env=self.env, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        out, _ = p.communicate(data)
        return p.returncode, out, time.monotonic() - t0

    def drop(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def start_display():
    """A private Xvfb with openbox; sets DISPLAY and answers both processes."""
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(w,),
                            stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(w)
    os.environ["DISPLAY"] = ":" + os.read(r, 64).decode().strip()
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    return xvfb, wm


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def tool_cpu(binary, home, args):
    """Runs the tool once; wall and processor seconds (from wait4)."""
    t0 = time.monotonic()
    p = subprocess.Popen([binary + "/tessaro-cli"] + args, env=home.env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, ru = os.wait4(p.pid, 0)
    return status, time.monotonic() - t0, ru.ru_utime + ru.ru_stime


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default="build/bin")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--display", help="an X display with a window manager to use instead")
    ap.add_argument("--add", type=int, default=1000, help="lines per bulk add; 0: none (an older build)")
    a = ap.parse_args()
    binary = os.path.abspath(a.bin)
    root = tempfile.mkdtemp(prefix="tessaro-program-bench-")
    xvfb = wm = None
    if a.display:
        os.environ["DISPLAY"] = a.display
    else:
        xvfb, wm = start_display()
    try:
        # The settings store of a first start, with room for 32,000 clips.
        first = Home(root)
        p, _ = first.start(binary)
        time.sleep(0.5)
        p.send_signal(signal.SIGTERM)
        p.wait()
        reg = root + "/user.reg"
        text = open(first.dir + "/config/tessaro/user.reg", encoding="utf-8").read()
        text, k = re.subn(r'(\\Clipboard\\Clipboard\]\r?\n"MaxSize"=dword:)[0-9a-f]{8}',
                          lambda m: m.group(1) + "%08x" % 32000, text)
        if k != 1:
            sys.exit("no history size in the settings store")
        open(reg, "w", encoding="utf-8").write(text)
        first.drop()
        h32, h10 = root + "/h32000", root + "/h10000"
        write_history(h32, 32000)
        write_history(h10, 10000)

        stop_wall, stop_cpu, lists, list_cpu = [], [], [], []
        for _ in range(a.runs):
            home = Home(root, reg, h32)
            p, _ = home.start(binary)
            code, out, _ = home.cli(binary, ["list"])
            if out.count(b"\n") != 32000:
                sys.exit("list did not show 32,000 clips")
            code, wall, cpu = tool_cpu(binary, home, ["list"])
            lists.append(wall)
            list_cpu.append(cpu)
            before = cpu_seconds(p.pid)
            t0 = time.monotonic()
            p.send_signal(signal.SIGTERM)
            _, status, ru = os.wait4(p.pid, 0)
            stop_wall.append(time.monotonic() - t0)
            stop_cpu.append(ru.ru_utime + ru.ru_stime - before)
            home.drop()

        rates = {"program": [], "alone": []}
        lines = b"".join(b"bulk %05d %s\n" % (i, b"y" * 188) for i in range(a.add))
        for _ in range(a.runs if a.add > 0 else 0):
            for mode in ("program", "alone"):
                home = Home(root, reg, h10)
                p = None
                if mode == "program":
                    p, _ = home.start(binary)
                    home.cli(binary, ["list"])  # the history is read
                code, _, wall = home.cli(binary, ["add", "--lines"], lines)
                if code != 0:
                    sys.exit("add --lines failed")
                rates[mode].append(a.add / wall)
                code, out, _ = home.cli(binary, ["list"])
                if out.count(b"\n") != 10000 + a.add:
                    sys.exit("the history does not hold every added clip")
                if p:
                    p.send_signal(signal.SIGTERM)
                    p.wait()
                home.drop()
    finally:
        for p in (wm, xvfb):
            if p:
                p.terminate()
        shutil.rmtree(root, ignore_errors=True)

    med = statistics.median
    load = open("/proc/loadavg").read().split()[:3]
    print(f"machine: {os.cpu_count()} cores, load {' '.join(load)}, {a.runs} runs, median (min-max)")
    print("| measure | median | min | max |")
    print("|---|---|---|---|")

    def row(name, values, scale, unit):
        v = [x * scale for x in values]
        print(f"| {name} | {med(v):.0f} {unit} | {min(v):.0f} | {max(v):.0f} |")

    row("stop after a 32,000-clip start, wall", stop_wall, 1000, "ms")
    row("stop after a 32,000-clip start, processor", stop_cpu, 1000, "ms")
    row("list of 32,000 answered by the program, wall", lists, 1000, "ms")
    row("list of 32,000, the tool's processor time", list_cpu, 1000, "ms")
    if a.add > 0:
        row(f"add --lines of {a.add} into 10,000, to the program", rates["program"], 1, "clips/s")
        row(f"add --lines of {a.add} into 10,000, no program", rates["alone"], 1, "clips/s")


if __name__ == "__main__":
    main()
