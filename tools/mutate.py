#!/usr/bin/python3
"""Tests the tests: makes single-line changes to the product's sources (C++
in app/ and bridges/, QML and JavaScript in scene/), runs a test command
after each, and reports whether the suite noticed (killed), did not
(survived), ran out of time (timed-out) or could not build the change
(build-failed, which is no survivor). A survivor is a behaviour no row holds.

    tools/mutate.py                      # 20 changes over the whole product, full suite
    tools/mutate.py --seed 7 --count 30 bridges/tooloutput.cpp bridges/arp.cpp \\
        --build 'cmake --build . -j2 --target tst_tooloutput tst_arp' \\
        --test 'ctest -R "^(tooloutput|arp)$" --stop-on-failure --no-tests=error'
    tools/mutate.py --changed            # the files this branch changed against main
    tools/mutate.py --list ...           # show the changes it would make, run nothing

Kinds (--kinds, comma-separated): boundary (< <-> <=, > <-> >=), condition
(&& <-> ||, a ! dropped), number (a literal off by one), literal (a text's
or colour's value changed), statement (one statement or binding dropped).
Comments, imports, includes and blank lines are never changed, nor code
built for Windows only (#ifdef Q_OS_WIN) on other machines. The same seed
over the same files picks the same changes.

Nothing in the work tree is touched: the tracked and untracked (not ignored)
files are copied into a scratch folder (build-mutate/src, --scratch to move
it), built in build-mutate/build; later runs copy only what differs, so
each change rebuilds incrementally, and the changed line is put back after
each run. The build and test commands run in the build folder ($MUTATE_SOURCE
names the copy), inside a network namespace of its own (the tests listen on
port 80 of loopback addresses), after an unchanged baseline run that must
pass; tools/setup.sh installs the packages first, as for the suite. It
stops by itself after --time-limit minutes. Not part of CI: each
change takes a build and a test run. Run it under nice on a shared machine.
"""

import argparse
import fcntl
import filecmp
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KINDS = ["boundary", "condition", "number", "literal", "statement"]
PRODUCT = (("app/", (".cpp", ".h")), ("bridges/", (".cpp", ".h")), ("scene/", (".qml", ".js")))
DEFAULT_BUILD = "cmake --build . -j2"
DEFAULT_TEST = "ctest -j2 --stop-on-failure --no-tests=error"


def is_product(path):
    return any(path.startswith(folder) and path.endswith(ends) for folder, ends in PRODUCT)


def git_files(*args):
    out = subprocess.run(["git", "-C", ROOT, *args], check=True, capture_output=True, text=True).stdout
    return [name for name in out.split("\0" if "-z" in args else "\n") if name]


# Scanning -----------------------------------------------------------------

def scan(line, in_block):
    """Splits a line into code and literals. Returns (masked, literals,
    in_block): masked is the line with comments blanked and every literal's
    content replaced by spaces (so operators inside texts are never seen),
    literals are (start, end, quote) spans of the quoted contents."""
    masked = []
    literals = []
    i = 0
    n = len(line)
    while i < n:
        if in_block:
            end = line.find("*/", i)
            if end < 0:
                masked.append(" " * (n - i))
                return "".join(masked), literals, True
            masked.append(" " * (end + 2 - i))
            i = end + 2
            in_block = False
            continue
        c = line[i]
        if line.startswith("//", i):
            masked.append(" " * (n - i))
            break
        if line.startswith("/*", i):
            in_block = True
            continue
        if c in "\"'`":
            j = i + 1
            while j < n and line[j] != c:
                j += 2 if line[j] == "\\" else 1
            literals.append((i + 1, min(j, n), c))
            masked.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
            continue
        masked.append(c)
        i += 1
    return "".join(masked), literals, in_block


SKIP_LINE = re.compile(r"^\s*(#|import\b|\.import\b|\.pragma\b|pragma\b|using\b|namespace\b|Q_OBJECT|Q_PROPERTY|Q_INVOKABLE\s*$"
                       r"|(public|private|protected|signals|public slots|private slots)\s*:)")
# Lines that declare rather than do: dropping them only breaks the build or
# the document's loading.
DECLARATION = re.compile(r"^\s*(id\s*:|property\b|readonly\b|required\b|default\s+property\b|signal\b|function\b|var\b|let\b|const\b"
                         r"|static\b|constexpr\b|Q_UNUSED\b|return\b|case\b|default\s*:|else\b"
                         r"|(?!(emit|delete|throw)\b)[\w:]+(<[^;=]*>)?[\s*&]+\w+\s*(=|;|\(|\{))")
COLOUR = re.compile(r"^#([0-9a-fA-F]{3,4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$")
NUMBER = re.compile(r"(?<![\w.])(0[xX][0-9a-fA-F]+|\d+\.\d*|\.\d+|\d+)([uUlLfF]*)(?![\w.])")


def changes_in_line(path, number, line, masked, literals, previous_code):
    """Every change of each kind that this line allows: (kind, start, end, replacement)."""
    out = []
    code = masked.rstrip()
    if not code.strip() or SKIP_LINE.match(code):
        return out
    for m in re.finditer(r"(?<=\s)(<=|>=|<|>)(?=\s)", masked):
        swap = {"<": "<=", "<=": "<", ">": ">=", ">=": ">"}[m.group(1)]
        out.append(("boundary", m.start(1), m.end(1), swap))
    for m in re.finditer(r"(?<=\s)(&&|\|\|)(?=\s)", masked):
        out.append(("condition", m.start(1), m.end(1), "||" if m.group(1) == "&&" else "&&"))
    for m in re.finditer(r"!(?!=)", masked):
        out.append(("condition", m.start(), m.end(), ""))
    for m in NUMBER.finditer(masked):
        out.append(("number", m.start(1), m.end(1), None))
    cpp = path.endswith((".cpp", ".h"))
    for start, end, quote in literals:
        text = line[start:end]
        if quote == "'" and cpp:
            if len(text) == 1:
                out.append(("literal", start, end, "y" if text == "x" else "x"))
            continue
        if COLOUR.match(text):
            last = text[-1]
            out.append(("literal", end - 1, end, "e" if last.lower() == "f" else format(int(last, 16) + 1, "x")))
        elif not text:
            out.append(("literal", start, end, "X"))
        elif text[-1] != "\\" and (len(text) < 2 or text[-2] != "\\"):
            out.append(("literal", end - 1, end, "Y" if text[-1] == "X" else "X"))
    stripped = code.strip()
    whole_statement = previous_code.endswith((";", "{", "}", ":")) or previous_code == ""
    if whole_statement and "{" not in code and "}" not in code and not DECLARATION.match(code):
        if stripped.endswith(";") and stripped.count("(") == stripped.count(")"):
            out.append(("statement", 0, len(line.rstrip("\n")), None))
        elif not cpp and re.match(r"^\s*[\w.]+\s*:\s*\S", code) and stripped.count("(") == stripped.count(")"):
            out.append(("statement", 0, len(line.rstrip("\n")), None))
    return out


def candidates(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        lines = f.readlines()
    out = []
    in_block = False
    previous_code = ""
    # Code for another platform is not built here: a change to it could
    # only survive. Each entry says whether its #if branch is built.
    built = []
    continued = False
    windows = sys.platform == "win32"
    for index, line in enumerate(lines):
        masked, literals, in_block_after = scan(line.rstrip("\n"), in_block)
        directive = re.match(r"^\s*#\s*(\w+)\s*(.*)", masked)
        was_continued, continued = continued, masked.rstrip().endswith("\\")
        if directive:
            word, rest = directive.groups()
            if word in ("if", "ifdef", "ifndef"):
                names_windows = re.search(r"\b(Q_OS_WIN|_WIN32)\b", rest) is not None
                negated = word == "ifndef" or rest.lstrip().startswith("!")
                built.append((windows != negated, True) if names_windows else (True, False))
            elif word == "else" and built and built[-1][1]:
                built[-1] = (not built[-1][0], True)
            elif word == "endif" and built:
                built.pop()
        if directive or was_continued or not all(b for b, _ in built):
            in_block = in_block_after
            continue
        for kind, start, end, replacement in changes_in_line(path, index + 1, line, masked, literals, previous_code):
            out.append({"path": path, "line": index + 1, "kind": kind, "start": start, "end": end, "replacement": replacement})
        if masked.strip():
            previous_code = masked.strip()
        in_block = in_block_after
    return out


def apply(change, line, rng_value):
    """The changed line."""
    start, end = change["start"], change["end"]
    kind = change["kind"]
    if kind == "statement":
        indent = line[: len(line) - len(line.lstrip())]
        return indent + "\n" if line.endswith("\n") else indent
    if kind == "number":
        token = line[start:end]
        delta = 1 if token in ("0", "0.0") or rng_value < 0.5 else -1
        if token.lower().startswith("0x"):
            new = format(int(token, 16) + delta, "x")
            new = "0x" + new.rjust(len(token) - 2, "0") if not new.startswith("-") else "-0x" + new[1:]
        elif "." in token:
            decimals = len(token.split(".")[1])
            new = format(float(token) + delta, ".%df" % decimals)
        else:
            new = str(int(token) + delta)
        return line[:start] + new + line[end:]
    return line[:start] + change["replacement"] + line[end:]


def describe(before, after):
    return "%s  ->  %s" % (before.strip(), after.strip() or "(dropped)")


# Choosing -----------------------------------------------------------------

def choose(all_changes, kinds, count, seed):
    """count changes, the kinds taken in turn, at most one per line and kind."""
    rng = random.Random(seed)
    pools = {}
    for kind in kinds:
        pool = [c for c in all_changes if c["kind"] == kind]
        rng.shuffle(pool)
        pools[kind] = pool
    chosen, seen = [], set()
    while len(chosen) < count and any(pools.values()):
        for kind in kinds:
            while pools[kind]:
                c = pools[kind].pop()
                key = (c["path"], c["line"], kind)
                if key in seen:
                    continue
                seen.add(key)
                c["rng"] = rng.random()
                chosen.append(c)
                break
            if len(chosen) >= count:
                break
    return chosen


# Scratch copy -------------------------------------------------------------

def sync_scratch(source):
    """Brings the copy up to the work tree, touching only files that differ."""
    files = git_files("ls-files", "-z", "--cached", "--others", "--exclude-standard")
    wanted = set()
    copied = 0
    for name in files:
        src = os.path.join(ROOT, name)
        if not os.path.lexists(src):
            continue
        wanted.add(name)
        dst = os.path.join(source, name)
        if os.path.islink(src):
            if not os.path.islink(dst) or os.readlink(dst) != os.readlink(src):
                if os.path.lexists(dst):
                    os.remove(dst)
                os.makedirs(os.path.dirname(dst), exist_ok=True)
                os.symlink(os.readlink(src), dst)
            continue
        if os.path.isfile(dst) and not os.path.islink(dst) and filecmp.cmp(src, dst, shallow=False):
            continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        if os.path.lexists(dst):
            os.remove(dst)
        shutil.copy2(src, dst)
        os.utime(dst)  # newer than anything built from the old copy
        copied += 1
    for folder, _, names in os.walk(source):
        for name in names:
            rel = os.path.relpath(os.path.join(folder, name), source)
            if rel not in wanted:
                os.remove(os.path.join(folder, name))
    return copied


def run(command, cwd, env, timeout):
    """(outcome, seconds, tail of output): ok, failed or timed-out."""
    began = time.monotonic()
    proc = subprocess.Popen(["bash", "-c", command], cwd=cwd, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, start_new_session=True)
    try:
        out, _ = proc.communicate(timeout=timeout)
        outcome = "ok" if proc.returncode == 0 else "failed"
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        out, _ = proc.communicate()
        outcome = "timed-out"
    tail = out.decode("utf-8", "replace").splitlines()[-15:]
    return outcome, time.monotonic() - began, tail


def own_network(argv):
    """Runs this script again inside a network namespace of its own, with
    only a loopback interface, as lib_own_network in tools/lib.sh does for
    the suite's scripts."""
    if os.environ.get("BURNLIGHT_OWN_NETWORK") == "1":
        return
    if subprocess.run(["unshare", "--user", "--map-root-user", "--net", "true"], capture_output=True).returncode != 0:
        print("No network namespace of its own here (unshare --user --net failed): running on this machine's loopback.")
        return
    os.environ["BURNLIGHT_OWN_NETWORK"] = "1"
    sys.stdout.flush()
    os.execvp("unshare", ["unshare", "--user", "--map-root-user", "--net", "--", "bash", "-c",
                          'ip link set lo up && exec "$@"', "bash", sys.executable, os.path.abspath(__file__), *argv])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("files", nargs="*", help="product sources to change (default: all of app/, bridges/, scene/)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=20, help="how many changes (default 20)")
    parser.add_argument("--kinds", default=",".join(KINDS), help="comma-separated, of: " + ", ".join(KINDS))
    parser.add_argument("--changed", nargs="?", const="main", metavar="BASE",
                        help="the product files this branch changed against BASE (default main)")
    parser.add_argument("--build", default=DEFAULT_BUILD, help="build command, run in the build folder (default: %(default)s)")
    parser.add_argument("--test", default=DEFAULT_TEST, help="test command, run in the build folder (default: %(default)s)")
    parser.add_argument("--configure", default="cmake -S \"$MUTATE_SOURCE\" -B . -DCMAKE_BUILD_TYPE=RelWithDebInfo",
                        help="run once where the build folder has no CMakeCache.txt")
    parser.add_argument("--timeout", type=float, help="seconds per change (default: 3 x the baseline's, at least 60)")
    parser.add_argument("--time-limit", type=float, default=60, help="minutes after which it stops by itself (default 60)")
    parser.add_argument("--scratch", default=os.path.join(ROOT, "build-mutate"), help="scratch folder (default: %(default)s)")
    parser.add_argument("--list", action="store_true", help="print the chosen changes and stop")
    parser.add_argument("--no-setup", action="store_true", help="do not run tools/setup.sh first")
    args = parser.parse_args()
    if not args.list:
        if not args.no_setup and os.environ.get("BURNLIGHT_OWN_NETWORK") != "1":
            subprocess.run([os.path.join(ROOT, "tools", "setup.sh")], check=True)
        own_network(sys.argv[1:])
    started = time.monotonic()

    kinds = [k for k in args.kinds.split(",") if k]
    unknown = set(kinds) - set(KINDS)
    if unknown:
        parser.error("unknown kinds: " + ", ".join(sorted(unknown)))
    files = []
    for name in args.files:  # files or folders, from here or from the top
        path = os.path.relpath(os.path.abspath(name), ROOT) if os.path.exists(name) else name
        files += git_files("ls-files", path) if os.path.isdir(os.path.join(ROOT, path)) else [path]
    if args.changed:
        base = git_files("merge-base", args.changed, "HEAD")[0]
        files += git_files("diff", "--name-only", "--diff-filter=AM", base)
    if not files:
        files = git_files("ls-files", "app", "bridges", "scene")
    files = sorted({f for f in files if is_product(f) and os.path.isfile(os.path.join(ROOT, f))})
    if not files:
        sys.exit("mutate: no product sources to change")

    all_changes = [c for f in files for c in candidates(f)]
    chosen = choose(all_changes, kinds, args.count, args.seed)
    originals = {}
    for c in chosen:
        if c["path"] not in originals:
            with open(os.path.join(ROOT, c["path"]), encoding="utf-8") as f:
                originals[c["path"]] = f.readlines()
        before = originals[c["path"]][c["line"] - 1]
        c["after"] = apply(c, before, c["rng"])
        c["text"] = describe(before, c["after"])
    print("mutate: seed %d, %d changes from %d possible in %d files (%s)" % (
        args.seed, len(chosen), len(all_changes), len(files), ", ".join(
            "%s %d" % (k, sum(c["kind"] == k for c in chosen)) for k in kinds)))
    if args.list:
        for c in chosen:
            print("  %s:%d %s: %s" % (c["path"], c["line"], c["kind"], c["text"]))
        return 0

    time_limit = args.time_limit * 60
    source = os.path.join(args.scratch, "src")
    build = os.path.join(args.scratch, "build")
    os.makedirs(source, exist_ok=True)
    os.makedirs(build, exist_ok=True)
    lock = open(os.path.join(args.scratch, "lock"), "w")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        sys.exit("mutate: another run is using " + args.scratch)
    print("mutate: copying the work tree into %s (%d files changed)" % (source, sync_scratch(source)), flush=True)
    env = dict(os.environ, MUTATE_SOURCE=source)
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        outcome, _, tail = run(args.configure, build, env, None)
        if outcome != "ok":
            print("\n".join(tail))
            sys.exit("mutate: configuring failed")

    print("mutate: baseline (unchanged sources)", flush=True)
    outcome, build_seconds, tail = run(args.build, build, env, None)
    if outcome != "ok":
        print("\n".join(tail))
        sys.exit("mutate: the unchanged sources do not build")
    outcome, test_seconds, tail = run(args.test, build, env, args.timeout)
    if outcome != "ok":
        print("\n".join(tail))
        sys.exit("mutate: the test command fails on the unchanged sources (%s)" % outcome)
    timeout = args.timeout or max(60.0, 3 * test_seconds)
    print("mutate: baseline built in %.0f s, tested in %.0f s; %.0f s per change at most" % (
        build_seconds, test_seconds, timeout), flush=True)

    results = []
    for number, c in enumerate(chosen, 1):
        left = time_limit - (time.monotonic() - started)
        if left < test_seconds + 5:
            print("mutate: time limit reached, %d changes not run" % (len(chosen) - number + 1))
            break
        target = os.path.join(source, c["path"])
        lines = list(originals[c["path"]])
        lines[c["line"] - 1] = c["after"]
        with open(target, "w", encoding="utf-8") as f:
            f.writelines(lines)
        try:
            outcome, seconds, tail = run(args.build, build, env, min(timeout * 3, left))
            if outcome == "ok":
                outcome, test_time, tail = run(args.test, build, env, min(timeout, left))
                seconds += test_time
                outcome = {"ok": "survived", "failed": "killed"}.get(outcome, outcome)
            else:
                outcome = "build-failed" if outcome == "failed" else outcome
        finally:
            with open(target, "w", encoding="utf-8") as f:
                f.writelines(originals[c["path"]])
            os.utime(target)  # newer than the changed build, so it is rebuilt
        c["outcome"] = outcome
        results.append(c)
        print("[%d/%d] %-12s %s:%d %s: %s (%.0f s)" % (number, len(chosen), outcome, c["path"], c["line"], c["kind"],
                                                     c["text"], seconds), flush=True)

    print("\nmutate: seed %d, %d changes run in %.0f s" % (args.seed, len(results), time.monotonic() - started))
    outcomes = ["killed", "survived", "timed-out", "build-failed"]
    print("%-10s %s" % ("kind", " ".join("%12s" % o for o in outcomes)))
    for kind in kinds + ["all"]:
        mine = [r for r in results if kind in ("all", r["kind"])]
        print("%-10s %s" % (kind, " ".join("%12d" % sum(r["outcome"] == o for r in mine) for o in outcomes)))
    survivors = [r for r in results if r["outcome"] == "survived"]
    if survivors:
        print("\nsurvived:")
        for r in survivors:
            print("  %s:%d %s: %s" % (r["path"], r["line"], r["kind"], r["text"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
