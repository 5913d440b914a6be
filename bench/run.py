#!/usr/bin/env python3
"""Times Burnlight against floors run side by side and prints the ratios.

Usage: run.py BUILD_DIR [--quick] [--runs N] [--only LIST] [--also NAME=PROBE ...] [--rounds N]

Every ratio divides Burnlight's figure by a floor measured in the same run,
interleaved with it, so that the machine's load falls on both alike; each
figure is the median of several runs. --quick uses tiny sizes and one or two
runs and enforces no target, so that CI can check the harness still works.

Windows are drawn with Qt Quick's software renderer (no GPU is needed), with
the offscreen platform and, for start-up, also to a visible window on a
virtual X display of its own (Xvfb). Only the long day talks to a network: to
its simulated device on port 80 of a loopback address, in the network
namespace of its own that bench/run.sh makes.
"""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

MiB = 1 << 20
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def environment():
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    env.setdefault("QT_QUICK_BACKEND", "software")
    env.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp(prefix="bench-runtime-"))
    return env


LAST_CPU = [0.0]
PROBE_TIMEOUT = 300


def run(cmd, env, cwd=None, stdout=subprocess.DEVNULL, timeout=PROBE_TIMEOUT):
    """Runs one process; returns (wall seconds, peak RSS in KiB, stdout text).
    Its CPU time (user + system) is left in LAST_CPU[0]."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, env=env, cwd=cwd, stdout=stdout, stderr=subprocess.PIPE)
    # A probe that hangs ends the benchmark instead of stalling it.
    watchdog = threading.Timer(timeout, proc.kill)
    watchdog.start()
    try:
        out = proc.stdout.read() if proc.stdout else b""
        err = proc.stderr.read()
        _, status, usage = os.wait4(proc.pid, 0)
    finally:
        watchdog.cancel()
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    LAST_CPU[0] = usage.ru_utime + usage.ru_stime
    if proc.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(cmd), proc.returncode, err.decode(errors="replace")))
    return wall, usage.ru_maxrss, out.decode()


def median(values):
    return statistics.median(values)


class Table:
    def __init__(self, enforce):
        self.rows = []
        self.enforce = enforce

    def add(self, name, measured, ratio, target, detail=""):
        """target: None for context rows; ratio <= target passes."""
        if target is None:
            verdict = "info"
        elif not self.enforce:
            verdict = "quick"
        else:
            verdict = "pass" if ratio <= target else "FAIL"
        self.rows.append((name, measured, "%.3f" % ratio, "<= %s" % target if target is not None else "-", verdict, detail))
        print("  %-40s %8.3f  %s" % (name, ratio, detail), flush=True)

    def print(self):
        headers = ("benchmark", "measured", "ratio", "target", "result")
        widths = [max(len(str(r[i])) for r in self.rows + [headers]) for i in range(5)]
        line = "| " + " | ".join(h.ljust(w) for h, w in zip(headers, widths)) + " |"
        print()
        print(line)
        print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
        for row in self.rows:
            print("| " + " | ".join(str(c).ljust(w) for c, w in zip(row[:5], widths)) + " |")
        return all(r[4] != "FAIL" for r in self.rows)


class Xvfb:
    """A virtual X display of its own: Xvfb picks a free display number and
    tells it through -displayfd, so that parallel runs never collide."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            # -noreset: the server would otherwise reset itself each time its
            # only client, a probe, ends, while the next probe connects.
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def bench_startup(build, env, runs, table, others):
    """Start-up to the first frame drawn, and peak memory of the same runs,
    offscreen and to a visible window on X11 (Xvfb). others: extra
    (name, path) start-up probes, e.g. of other builds, timed in the same
    rounds for comparison."""
    probes = {
        "burnlight": [os.path.join(build, "bench", "bench_startup")],
        "floor": [os.path.join(build, "bench", "bench_floor"), "floor"],
        "bare": [os.path.join(build, "bench", "bench_floor"), "bare"],
    }
    for name, path in others:
        probes[name] = [path]
    xvfb = Xvfb()
    platforms = {
        "offscreen": env,
        # The X11 window is mapped and drawn; its icon and title reach the
        # display server as on a desktop.
        "X11": dict(env, QT_QPA_PLATFORM="xcb", DISPLAY=xvfb.display),
    }
    work = tempfile.mkdtemp(prefix="bench-startup-")
    runs_of = {(platform, name): {"wall": [], "rss": [], "cpu": []} for platform in platforms for name in probes}
    try:
        # One untimed round fills the caches (page cache, QML cache) for all.
        for platform_env in platforms.values():
            for cmd in probes.values():
                run(cmd, platform_env, cwd=work)
        for _ in range(runs):
            for platform, platform_env in platforms.items():
                for name, cmd in probes.items():
                    wall, peak, _ = run(cmd, platform_env, cwd=work)
                    figures = runs_of[(platform, name)]
                    figures["wall"].append(wall)
                    figures["rss"].append(peak)
                    figures["cpu"].append(LAST_CPU[0])
    finally:
        xvfb.close()
        shutil.rmtree(work, ignore_errors=True)

    def ms(platform, name, what="wall"):
        return median(runs_of[(platform, name)][what]) * 1000

    def mib(platform, name):
        return median(runs_of[(platform, name)]["rss"]) / 1024

    for number, platform in (("1.", "offscreen"), ("1x.", "X11")):
        table.add("%s start-up to first frame / floor, %s" % (number, platform),
                  "%.1f / %.1f ms" % (ms(platform, "burnlight"), ms(platform, "floor")),
                  ms(platform, "burnlight") / ms(platform, "floor"), 1.15)
        # Each round's own ratio, its run beside the floor's: less moved
        # than the medians when the machine's load drifts during the rounds.
        def by_round(name):
            return median([ours / floor for ours, floor in
                           zip(runs_of[(platform, name)]["wall"], runs_of[(platform, "floor")]["wall"])])

        table.add("   start-up / floor round by round, %s (context)" % platform,
                  "median of %d" % runs, by_round("burnlight"), None)
        for name, _ in others:
            table.add("   %s start-up / floor, %s (context)" % (name, platform),
                      "%.1f / %.1f ms" % (ms(platform, name), ms(platform, "floor")),
                      ms(platform, name) / ms(platform, "floor"), None)
            table.add("   %s start-up / floor round by round, %s (context)" % (name, platform),
                      "median of %d" % runs, by_round(name), None)
        table.add("   start-up / bare rectangle, %s (context)" % platform,
                  "%.1f / %.1f ms" % (ms(platform, "burnlight"), ms(platform, "bare")),
                  ms(platform, "burnlight") / ms(platform, "bare"), None)
        # CPU time is less disturbed than wall time by other work on the machine.
        for name in ["burnlight"] + [name for name, _ in others]:
            label = "start-up" if name == "burnlight" else name + " start-up"
            table.add("   %s CPU time / floor, %s (context)" % (label, platform),
                      "%.1f / %.1f ms" % (ms(platform, name, "cpu"), ms(platform, "floor", "cpu")),
                      ms(platform, name, "cpu") / ms(platform, "floor", "cpu"), None)
    for number, platform in (("2.", "offscreen"), ("2x.", "X11")):
        table.add("%s peak memory of start-up / floor, %s" % (number, platform),
                  "%.1f / %.1f MiB" % (mib(platform, "burnlight"), mib(platform, "floor")),
                  mib(platform, "burnlight") / mib(platform, "floor"), 1.10)
        for name, _ in others:
            table.add("   %s peak memory / floor, %s (context)" % (name, platform),
                      "%.1f / %.1f MiB" % (mib(platform, name), mib(platform, "floor")),
                      mib(platform, name) / mib(platform, "floor"), None)


def write_image(path, payload_bytes, type_letter):
    block = os.urandom(MiB)
    with open(path, "wb") as f:
        left = payload_bytes
        while left > 0:
            n = min(left, MiB)
            f.write(block[:n])
            left -= n
        f.write(b"QRV" + type_letter.encode())


def bench_testfile(build, env, runs, sizes, table):
    """The firmware check against cp of the same file to the same disk."""
    probe = os.path.join(build, "bench", "bench_testfile")
    # Beside the build, so that image, copy and payload share one disk.
    work = tempfile.mkdtemp(prefix="bench-testfile-", dir=build)
    try:
        image = os.path.join(work, "image.bin")
        big, huge = sizes
        write_image(image, big, "A")
        ours, floor, peaks = [], [], []
        run(["cp", image, "copy.bin"], env, cwd=work)
        run([probe, image, "A"], env, cwd=work, stdout=subprocess.PIPE)
        for _ in range(runs):
            wall, _, _ = run(["cp", image, "copy.bin"], env, cwd=work)
            floor.append(wall)
            wall, peak, out = run([probe, image, "A"], env, cwd=work, stdout=subprocess.PIPE)
            us, payload = (int(x) for x in out.split())
            assert payload == big
            # The whole process, start-up included, as for cp.
            ours.append(wall)
            peaks.append(peak)
        t_ours, t_cp = median(ours) * 1000, median(floor) * 1000
        table.add("3. testFile %d MiB / cp" % (big // MiB), "%.1f / %.1f ms" % (t_ours, t_cp), t_ours / t_cp, 1.5)
        peak_big = median(peaks)

        for name in ("image.bin", "copy.bin", "flashfile.tmp"):
            os.remove(os.path.join(work, name))
        write_image(image, huge, "A")
        _, peak_huge, out = run([probe, image, "A"], env, cwd=work, stdout=subprocess.PIPE)
        us, payload = (int(x) for x in out.split())
        assert payload == huge
        grown = (peak_huge - peak_big) / 1024
        # "Within a few MiB": 4 MiB over the small image's peak.
        table.add("   testFile %d MiB: peak memory growth" % (huge // MiB),
                  "%.1f MiB (%.1f s)" % (grown, us / 1e6), grown / 4.0, 1.0,
                  "ratio = growth / 4 MiB")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def bench_flood(build, env, runs, lines, pattern, table):
    """The flashing program's output flood through the real bridge and panel."""
    tool = os.path.join(build, "bench", "bench_flood_tool")
    probe = os.path.join(build, "bench", "bench_flood")
    work = tempfile.mkdtemp(prefix="bench-flood-")
    env = dict(env, BENCH_FLOOD_LINES=str(lines), BENCH_FLOOD_PATTERN=pattern)
    ours, floor = [], []
    try:
        shutil.copy(tool, os.path.join(work, "eflash.exe"))

        def drain():
            start = time.perf_counter()
            with open(os.devnull, "wb") as null:
                producer = subprocess.Popen(["./eflash.exe"], cwd=work, env=env, stdout=subprocess.PIPE)
                cat = subprocess.Popen(["cat"], stdin=producer.stdout, stdout=null)
                producer.stdout.close()
                if cat.wait() != 0 or producer.wait() != 0:
                    raise RuntimeError("flood stand-in | cat failed")
            return time.perf_counter() - start

        drain()
        run([probe], env, cwd=work, stdout=subprocess.PIPE)
        for _ in range(runs):
            floor.append(drain())
            _, _, out = run([probe], env, cwd=work, stdout=subprocess.PIPE)
            ours.append(int(out.split()[0]) / 1e6)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    t_ours, t_cat = median(ours) * 1000, median(floor) * 1000
    if pattern == "climb":
        table.add("4. output flood %gk lines / cat" % (lines / 1000), "%.1f / %.1f ms" % (t_ours, t_cat), t_ours / t_cat, 3)
    else:
        table.add("   flood, new percentage every 10th line", "%.1f / %.1f ms" % (t_ours, t_cat), t_ours / t_cat, None)


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15; the split starts at field 3.
    return int(fields[11]) + int(fields[12])


def bench_idle(build, env, seconds, table):
    """CPU time of the real program while its window sits idle."""
    program = os.path.join(build, "app", "burnlight")
    work = tempfile.mkdtemp(prefix="bench-idle-")
    proc = subprocess.Popen([program], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # Let start-up and the first frames finish before watching.
        time.sleep(3)
        if proc.poll() is not None:
            raise RuntimeError("burnlight ended during the idle benchmark")
        hz = os.sysconf("SC_CLK_TCK")
        before, start = cpu_ticks(proc.pid), time.perf_counter()
        time.sleep(seconds)
        after, wall = cpu_ticks(proc.pid), time.perf_counter() - start
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        shutil.rmtree(work, ignore_errors=True)
    cpu = (after - before) / hz
    table.add("5. idle CPU time / wall time, %g s" % seconds, "%.2f s / %.1f s" % (cpu, wall), cpu / wall, 0.01)


# The long day's device: a clock that asks for an update code, so that every
# round also posts one. Its address lies in the network namespace that
# bench/run.sh runs in, where nothing else listens.
LONGDAY_IP = "127.0.31.1"
LONGDAY_DEVICE = {"family": "POE", "revision": "B", "update": "KV-TS-2026-11",
                  "flash": {"progress": [0, 25, 50, 75, 100], "delay_ms": 20}}


def start_device(ip, config, state_dir):
    """A simulated device on port 80 of ip; returns its process once it listens."""
    config_path = os.path.join(state_dir, "%s.config.json" % ip)
    with open(config_path, "w", encoding="utf-8") as f:
        json.dump(config, f)
    device = subprocess.Popen(
        [sys.executable, os.path.join(ROOT, "devicesim", "device.py"), "--host", ip, "--port", "80",
         "--config", config_path, "--state-dir", state_dir],
        stdout=subprocess.PIPE, text=True)
    banner = device.stdout.readline()
    if not banner.startswith("READY"):
        device.kill()
        device.wait()
        raise RuntimeError("the simulated device on %s did not start (port 80 needs the network namespace "
                           "that bench/run.sh makes, or root)" % ip)
    return device


def bench_longday(build, env, rounds, table):
    """The same device tested and flashed round after round through the real
    panel, without a restart: resident memory after the last round against
    after the first few, in the same run."""
    probe = os.path.join(build, "bench", "bench_longday")
    work = tempfile.mkdtemp(prefix="bench-longday-")
    device = None
    try:
        for tool in ("arpping.exe", "eflash.exe"):
            shutil.copy(os.path.join(build, "devicesim", "standin"), os.path.join(work, tool))
        sim = os.path.join(work, "simdevices")
        os.makedirs(sim)
        write_image(os.path.join(work, "firmware.bin"), 256 * 1024, "A")
        device = start_device(LONGDAY_IP, LONGDAY_DEVICE, sim)
        probe_env = dict(env, BENCH_LONGDAY_IP=LONGDAY_IP, BENCH_LONGDAY_IMAGE="firmware.bin",
                         BENCH_LONGDAY_ROUNDS=str(rounds))
        # About 4.6 s a round; a round that hangs ends it all the same.
        _, _, out = run([probe], probe_env, cwd=work, stdout=subprocess.PIPE, timeout=60 + 10 * rounds)
    finally:
        if device:
            device.terminate()
            device.wait()
        shutil.rmtree(work, ignore_errors=True)

    start_kib, start_files = None, None
    after = {}
    for line in out.splitlines():
        fields = line.split()
        if not fields:
            continue
        if fields[0] == "start":
            start_kib, start_files = int(fields[1]), int(fields[2])
        elif fields[0] == "round":
            after[int(fields[1])] = (int(fields[2]), int(fields[3]), int(fields[4]) / 1000)
    if len(after) != rounds or start_kib is None:
        raise RuntimeError("the long day ended after %d of %d rounds" % (len(after), rounds))

    # "The first few": caches, pools and the script engine's heap have
    # settled by then. At 200 rounds, after round 5.
    first = 5 if rounds >= 20 else max(1, rounds // 2)
    few = min(5, first)
    rss_first, files_first, _ = after[first]
    rss_last, files_last, _ = after[rounds]
    ms_first = median([after[n][2] for n in range(1, few + 1)])
    ms_last = median([after[n][2] for n in range(rounds - few + 1, rounds + 1)])
    total = sum(after[n][2] for n in after) / 1000
    print("  long day: %d rounds in %.0f s (%.2f s a round); resident %.1f MiB at start, %.1f after round %d, "
          "%.1f after round %d" % (rounds, total, total / rounds, start_kib / 1024, rss_first / 1024, first,
                                   rss_last / 1024, rounds), flush=True)
    table.add("6. long day: memory after %d rounds / after %d" % (rounds, first),
              "%.1f / %.1f MiB" % (rss_last / 1024, rss_first / 1024), rss_last / rss_first, 1.10)
    table.add("   long day: memory after %d rounds / at start (context)" % rounds,
              "%.1f / %.1f MiB" % (rss_last / 1024, start_kib / 1024), rss_last / start_kib, None)
    table.add("   long day: time per round, last %d / first %d (context)" % (few, few),
              "%.0f / %.0f ms" % (ms_last, ms_first), ms_last / ms_first, None)
    table.add("   long day: open files after %d rounds / after %d (context)" % (rounds, first),
              "%d / %d (%d at start)" % (files_last, files_first, start_files), files_last / files_first, None)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--quick", action="store_true", help="tiny sizes, few runs, no targets enforced")
    parser.add_argument("--runs", type=int, default=None)
    parser.add_argument("--only", default="startup,testfile,flood,idle,longday")
    parser.add_argument("--rounds", type=int, default=None, help="rounds of the long day (200; 3 with --quick)")
    parser.add_argument("--also", action="append", default=[], metavar="NAME=PROBE",
                        help="another bench_startup (e.g. of an older build) timed in the same rounds")
    args = parser.parse_args()
    # The probes run in working folders of their own.
    args.build = os.path.abspath(args.build)

    quick = args.quick
    runs = args.runs or (2 if quick else 15)
    env = environment()
    table = Table(enforce=not quick)
    only = set(args.only.split(","))

    print("platform: %s, Qt Quick backend: %s, %d runs each%s" % (
        env["QT_QPA_PLATFORM"], env["QT_QUICK_BACKEND"], runs, " (quick mode)" if quick else ""), flush=True)
    if "startup" in only:
        others = [(name, os.path.abspath(path)) for name, path in (pair.split("=", 1) for pair in args.also)]
        bench_startup(args.build, env, runs, table, others)
    if "testfile" in only:
        sizes = (4 * MiB, 16 * MiB) if quick else (64 * MiB, 1024 * MiB)
        bench_testfile(args.build, env, runs, sizes, table)
    if "flood" in only:
        for pattern in ("climb", "cycle"):
            bench_flood(args.build, env, runs, 2000 if quick else 200000, pattern, table)
    if "idle" in only:
        bench_idle(args.build, env, 1 if quick else 10, table)
    if "longday" in only:
        bench_longday(args.build, env, args.rounds or (3 if quick else 200), table)

    ok = table.print()
    return 0 if ok or quick else 1


if __name__ == "__main__":
    sys.exit(main())
