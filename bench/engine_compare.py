#!/usr/bin/env python3
"""Side-by-side comparison of lxplay with mpv, VLC (cvlc) and ffplay on local streams.

Starts Icecast 2 (an MP3 and an AAC mount, fed by ffmpeg) and a live HLS stream (ffmpeg's hls
muxer, served over HTTP) on 127.0.0.1, then measures for every player and stream:
  - time from start to the first audible sample written to the audio output (each player writes
    its output into a FIFO; the median of several runs), with every player's default buffering
    (lxplay at the program's default "BufferTime" of 5 s) and with buffering off (--buffering zero);
  - CPU time (user + system) and peak resident memory for a run of DURATION seconds
    (lxplay with its spectrum on; the others as they are), players running side by side.
Usage: bench/engine_compare.py [--lxplay build/bin/lxplay] [--duration 60] [--runs 5]
                               [--buffering default|zero|both] [--streams mp3,aac,hls] [--no-usage]
Needs: icecast2, ffmpeg, ffplay, mpv, cvlc (scripts/install-deps.sh --bench).
"""
import argparse
import os
import resource
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request


# VLC refuses to run as root.
AS_USER = ["runuser", "-u", "nobody", "--"] if os.getuid() == 0 else []


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_http(url, timeout=15):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            with urllib.request.urlopen(url, timeout=1) as r:
                r.read(1)
                return True
        except Exception:
            time.sleep(0.2)
    return False


class Servers:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="lx-bench-", dir="/tmp")
        os.chmod(self.dir, 0o755)
        self.procs = []
        self.ice_port = free_port()
        self.http_port = free_port()

    def start(self, cmd, **kw):
        p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True, **kw)
        self.procs.append(p)
        return p

    def up(self):
        log = os.path.join(self.dir, "log")
        os.mkdir(log)
        shutil.chown(log, "icecast2", "icecast")
        conf = os.path.join(self.dir, "icecast.xml")
        with open(conf, "w") as f:
            f.write(f"""<icecast><location>loopback</location><admin>a@localhost</admin>
<limits><clients>50</clients><sources>4</sources><queue-size>524288</queue-size><client-timeout>30</client-timeout>
<header-timeout>15</header-timeout><source-timeout>10</source-timeout><burst-size>65535</burst-size></limits>
<authentication><source-password>srcpass</source-password><relay-password>r</relay-password>
<admin-user>admin</admin-user><admin-password>adminpass</admin-password></authentication>
<hostname>127.0.0.1</hostname><listen-socket><port>{self.ice_port}</port><bind-address>127.0.0.1</bind-address></listen-socket>
<paths><basedir>/usr/share/icecast2</basedir><logdir>{log}</logdir><webroot>/usr/share/icecast2/web</webroot>
<adminroot>/usr/share/icecast2/admin</adminroot><pidfile>{log}/icecast.pid</pidfile></paths>
<logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>1</loglevel></logging>
<security><chroot>0</chroot></security></icecast>""")
        os.chmod(conf, 0o644)
        self.start(["runuser", "-u", "icecast2", "--", "icecast2", "-c", conf] if os.getuid() == 0 else ["icecast2", "-c", conf])
        time.sleep(1.5)
        ice = f"icecast://source:srcpass@127.0.0.1:{self.ice_port}"
        # Real-time sources: a two-tone signal so that every codec has something to do.
        src = "sine=frequency=440:sample_rate=44100,volume=0.5"
        self.start(["ffmpeg", "-nostdin", "-re", "-f", "lavfi", "-i", src, "-c:a", "libmp3lame", "-b:a", "128k",
                    "-content_type", "audio/mpeg", "-f", "mp3", ice + "/mp3"])
        self.start(["ffmpeg", "-nostdin", "-re", "-f", "lavfi", "-i", src, "-c:a", "aac", "-b:a", "96k",
                    "-content_type", "audio/aac", "-f", "adts", ice + "/aac"])
        hls = os.path.join(self.dir, "hls")
        os.mkdir(hls)
        self.start(["ffmpeg", "-nostdin", "-re", "-f", "lavfi", "-i", src, "-c:a", "aac", "-b:a", "96k", "-f", "hls",
                    "-hls_time", "2", "-hls_list_size", "6", "-hls_flags", "delete_segments",
                    os.path.join(hls, "live.m3u8")])
        self.start([sys.executable, "-m", "http.server", str(self.http_port), "--bind", "127.0.0.1", "--directory", self.dir])
        ok = wait_http(self.url("mp3")) and wait_http(self.url("aac"))
        deadline = time.time() + 20
        while time.time() < deadline and not os.path.exists(os.path.join(hls, "live2.ts")):
            time.sleep(0.2)
        return ok and wait_http(self.url("hls"))

    def url(self, kind):
        if kind == "hls":
            return f"http://127.0.0.1:{self.http_port}/hls/live.m3u8"
        return f"http://127.0.0.1:{self.ice_port}/{kind}"

    def down(self):
        for p in reversed(self.procs):
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for p in self.procs:
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
        shutil.rmtree(self.dir, ignore_errors=True)


def first_audio_cmd(player, lxplay, url, fifo, zero):
    """The player writing raw 16-bit output into `fifo` (which must be read for it to go on);
    `zero`: buffering switched off, else each player's default (lxplay: BufferTime 5 s)."""
    env = dict(os.environ)
    if player == "lxplay":
        env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=fifo, SDL_DISKAUDIODELAY="0")
        return [lxplay, "--buffer", "0" if zero else "5", "--ao", "sdl", url], env
    if player == "mpv":
        off = ["--cache=no", "--demuxer-readahead-secs=0"] if zero else []
        return ["mpv", "--no-video", "--no-config", "--really-quiet"] + off + [
                "--ao=pcm", "--ao-pcm-waveheader=no", f"--ao-pcm-file={fifo}", url], env
    if player == "vlc":
        off = ["--network-caching=0"] if zero else []
        return AS_USER + ["cvlc", "-q", "--no-video"] + off + ["--aout=afile",
                          f"--audiofile-file={fifo}", "--no-audiofile-wav", "--audiofile-format=s16", url], env
    if player == "ffplay":
        env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=fifo, SDL_DISKAUDIODELAY="0")
        off = ["-fflags", "nobuffer"] if zero else []
        return ["ffplay", "-nodisp", "-loglevel", "quiet"] + off + [url], env
    raise ValueError(player)


def time_to_first_audio(player, lxplay, url, zero, timeout=15.0):
    d = tempfile.mkdtemp(prefix="lx-ttfa-", dir="/tmp")
    os.chmod(d, 0o777)
    fifo = os.path.join(d, "out.pcm")
    os.mkfifo(fifo)
    os.chmod(fifo, 0o666)
    cmd, env = first_audio_cmd(player, lxplay, url, fifo, zero)
    start = time.monotonic()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    result = [None]

    def reader():
        with open(fifo, "rb") as f:
            while True:
                chunk = f.read(4096)
                if not chunk:
                    return
                for i in range(0, len(chunk) - 1, 2):
                    v = int.from_bytes(chunk[i:i + 2], "little", signed=True)
                    if abs(v) > 64:
                        result[0] = time.monotonic() - start
                        return

    t = threading.Thread(target=reader, daemon=True)
    t.start()
    t.join(timeout)
    try:
        os.killpg(p.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    p.wait()
    # Unblock a reader still waiting for a writer.
    try:
        fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        os.close(fd)
    except OSError:
        pass
    shutil.rmtree(d, ignore_errors=True)
    return result[0]


def usage_cmd(player, lxplay, url, duration):
    env = dict(os.environ)
    if player == "lxplay":
        return [lxplay, "--ao", "null", "--seconds", str(duration), url], env
    if player == "mpv":
        return ["mpv", "--no-video", "--no-config", "--really-quiet", "--ao=null", url], env
    if player == "vlc":
        return AS_USER + ["cvlc", "-q", "--no-video", "--aout=dummy", url], env
    if player == "ffplay":
        env.update(SDL_AUDIODRIVER="dummy")
        return ["ffplay", "-nodisp", "-loglevel", "quiet", url], env
    raise ValueError(player)


def child_rss_mb(time_pid):
    """Resident memory (MB) of the player that GNU time started."""
    try:
        pid = time_pid
        while True:  # down to the player (below runuser, when used)
            children = open(f"/proc/{pid}/task/{pid}/children").read().split()
            if not children:
                break
            pid = children[0]
        for line in open(f"/proc/{pid}/status"):
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    except (OSError, IndexError, ValueError):
        pass
    return None


def measure_usage(players, lxplay, url, duration):
    """Runs the players side by side for `duration` s: CPU seconds, resident memory while playing
    (median of samples every 2 s from a third of the run on) and the peak, in MB."""
    out = {}
    procs = {}
    samples = {p: [] for p in players}
    for pl in players:
        cmd, env = usage_cmd(pl, lxplay, url, duration)
        # GNU time reports the rusage of the player it waited for.
        procs[pl] = subprocess.Popen(["/usr/bin/time", "-f", "%U %S %M", "-o", f"/tmp/lx-usage-{pl}.txt"] + cmd,
                                     env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
    start = time.monotonic()
    while time.monotonic() - start < duration - 0.5:
        time.sleep(2)
        if time.monotonic() - start >= duration / 3:
            for pl, p in procs.items():
                rss = child_rss_mb(p.pid)
                if rss is not None:
                    samples[pl].append(rss)
    time.sleep(max(0.0, duration + 0.5 - (time.monotonic() - start)))
    for pl, p in procs.items():
        if pl != "lxplay":
            os.killpg(p.pid, signal.SIGINT)  # reaches the player; time then writes its report
    for pl, p in procs.items():
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
        report = f"/tmp/lx-usage-{pl}.txt"
        try:
            with open(report) as f:
                u, s, m = f.read().split()[-3:]
            os.remove(report)
            rss = statistics.median(samples[pl]) if samples[pl] else None
            out[pl] = (float(u) + float(s), rss, int(m) / 1024.0)
        except Exception:
            out[pl] = (None, None, None)
    return out


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--lxplay", default=os.path.join(here, "..", "build", "bin", "lxplay"))
    ap.add_argument("--duration", type=int, default=60)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--players", default="lxplay,mpv,vlc,ffplay")
    ap.add_argument("--buffering", choices=["default", "zero", "both"], default="both")
    ap.add_argument("--streams", default="mp3,aac,hls")
    ap.add_argument("--no-usage", action="store_true", help="only the time to first audio")
    args = ap.parse_args()
    players = [p for p in args.players.split(",") if p == "lxplay" or shutil.which({"vlc": "cvlc"}.get(p, p))]
    servers = Servers()
    try:
        if not servers.up():
            print("servers did not come up", file=sys.stderr)
            return 1
        streams = args.streams.split(",")
        modes = {"default": [False], "zero": [True], "both": [False, True]}[args.buffering]
        for zero in modes:
            title = "buffering off" if zero else "default buffering (lxplay: BufferTime 5 s)"
            print(f"time to first audio, {title} (median of {args.runs}, seconds)")
            print("stream  " + "".join(f"{p:>10}" for p in players))
            for s in streams:
                # Players take turns run by run, so that a busy moment of the machine hits all alike.
                times = {p: [] for p in players}
                for _ in range(args.runs):
                    for p in players:
                        t = time_to_first_audio(p, args.lxplay, servers.url(s), zero)
                        if t:
                            times[p].append(t)
                row = [f"{statistics.median(times[p]):10.3f}" if times[p] else f"{'-':>10}" for p in players]
                print(f"{s:<8}" + "".join(row), flush=True)
            print()
        if args.no_usage:
            return 0
        print(f"\nCPU seconds / RSS MB while playing / peak RSS MB, {args.duration} s side by side "
              "(lxplay with spectrum)")
        print("stream  " + "".join(f"{p:>24}" for p in players))
        for s in streams:
            usage = measure_usage(players, args.lxplay, servers.url(s), args.duration)
            cells = []
            for p in players:
                cpu, rss, peak = usage[p]
                text = f"{cpu:6.2f} /{rss:6.1f} /{peak:6.1f}" if cpu is not None and rss is not None else "-"
                cells.append(text.rjust(24))
            print(f"{s:<8}" + "".join(cells), flush=True)
    finally:
        servers.down()
    return 0


if __name__ == "__main__":
    sys.exit(main())
