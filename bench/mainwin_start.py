#!/usr/bin/env python3
"""Start-up, memory and idle figures of the player's main window under Xvfb.

Usage: bench/mainwin_start.py BUILD_DIR [--stations N] [--idle SECONDS] [--runs K]

For each catalogue (the bundled one, and a generated one of N stations, default 50,000) it
makes a private APPDATA, imports the catalogue with `loxanradio --import-package`, then starts
the player K times under a private Xvfb and reports:
  - first frame: process start until the main window traced "first frame painted" (median);
  - RSS: resident memory 3 s after the first frame (median);
  - idle: CPU seconds (user + system) and context switches of the process over SECONDS of
    idling (the last run only), which shows periodic wake-ups.
Everything runs in a temporary folder; nothing touches the real user's folders.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def write_utf16(path, text):
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


def make_package(folder, stations):
    os.makedirs(folder, exist_ok=True)
    locations = [42, 1] + [100 + i for i in range(2, 36)]
    rows = ["channel_key,key,name,url,location_key,location_name,switch,weight,hz,update_time"]
    for i in range(1, stations + 1):
        loc = locations[i % len(locations)]
        rows.append(f"{100000 + i},{i},测试电台{i},http://live.example.com/channels/{i}/64/index.m3u8,"
                    f"{loc},地区{loc},1,{i % 100},FM{87 + i % 20}.5,0")
    write_utf16(os.path.join(folder, "channel.txt"), "\r\n".join(rows) + "\r\n")
    write_utf16(os.path.join(folder, "location.txt"),
                "key,name,index\r\n" + "".join(f"{l},地区{l},0\r\n" for l in locations))
    write_utf16(os.path.join(folder, "category.txt"),
                "key,name,index\r\n" + "".join(f"{c},分类{c},{c}\r\n" for c in range(1, 61)))
    rows = ["key,channel_key,channel_name,category_key,category_name,weight,hz"]
    for i in range(1, stations + 1):
        c = 1 + (i * 7) % 60
        rows.append(f"{i},{100000 + i},测试电台{i},{c},分类{c},0,FM")
    write_utf16(os.path.join(folder, "category_map.txt"), "\r\n".join(rows) + "\r\n")


def proc_cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    tick = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / tick


def proc_switches(pid):
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{tid}/status") as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
    return total


def proc_rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS"):
                return int(line.split()[1]) / 1024
    return 0.0


def run_once(program, env, idle):
    start = time.monotonic()
    p = subprocess.Popen([program], env=env, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL)
    first = None
    deadline = start + 30
    os.set_blocking(p.stderr.fileno(), False)
    buf = b""
    while time.monotonic() < deadline and first is None:
        chunk = p.stderr.read()
        if chunk:
            buf += chunk
            if b"first frame painted" in buf:
                first = time.monotonic() - start
        time.sleep(0.002)
    if first is None:
        p.kill()
        raise RuntimeError("no first frame:\n" + buf[-2000:].decode(errors="replace"))
    time.sleep(3)
    rss = proc_rss_mb(p.pid)
    cpu = switches = None
    if idle > 0:
        c0, s0 = proc_cpu(p.pid), proc_switches(p.pid)
        time.sleep(idle)
        cpu, switches = proc_cpu(p.pid) - c0, proc_switches(p.pid) - s0
    p.send_signal(signal.SIGTERM)
    p.wait(30)
    return first, rss, cpu, switches


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--stations", type=int, default=50000)
    ap.add_argument("--idle", type=float, default=60)
    ap.add_argument("--runs", type=int, default=5)
    a = ap.parse_args()
    program = os.path.abspath(os.path.join(a.build, "bin", "loxanradio"))
    root = tempfile.mkdtemp(prefix="lxbench-mainwin.")
    display = ":" + str(90 + os.getpid() % 100)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    try:
        for label, stations in (("bundled", 0), (f"{a.stations} stations", a.stations)):
            home = os.path.join(root, label.replace(" ", "_"))
            os.makedirs(os.path.join(home, "run"), mode=0o700)
            env = dict(os.environ, HOME=home, APPDATA=os.path.join(home, "appdata"),
                       XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"),
                       XDG_RUNTIME_DIR=os.path.join(home, "run"), DISPLAY=display, LOXANRADIO_TRACE="1",
                       all_proxy="http://127.0.0.1:9", http_proxy="http://127.0.0.1:9",
                       https_proxy="http://127.0.0.1:9")
            env.pop("QT_QPA_PLATFORM", None)
            if stations:
                pkg = os.path.join(home, "package")
                make_package(pkg, stations)
                subprocess.run([program, "--import-package", pkg], env=env, check=True, stdout=subprocess.DEVNULL)
            else:
                subprocess.run([program, "--print-catalogue"], env=env, check=True, stdout=subprocess.DEVNULL)
            firsts, rsss = [], []
            cpu = switches = None
            for k in range(a.runs):
                first, rss, c, s = run_once(program, env, a.idle if k == a.runs - 1 else 0)
                firsts.append(first)
                rsss.append(rss)
                if c is not None:
                    cpu, switches = c, s
            print(f"{label}: first frame median {statistics.median(firsts) * 1000:.0f} ms "
                  f"(runs {', '.join(f'{x * 1000:.0f}' for x in firsts)}); "
                  f"RSS median {statistics.median(rsss):.1f} MB; "
                  f"idle {a.idle:.0f} s: {cpu:.3f} s CPU, {switches} context switches")
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
