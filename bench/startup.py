#!/usr/bin/env python3
"""Whole-process start-up and memory of memobar against the bare bar.

Starts its own X server (Xvfb) with openbox, then runs the real memobar and
the bare bar alternately, RUNS times each, for every case of notes: five
4 KiB notes and five 1 MiB notes. Each run is timed from exec until the main
window is viewable (by launchwait, which follows the X events), and its
resident memory (VmRSS) is read once the program has settled. Prints the
medians and their ratios to the bare bar of the same run; with --json, also
writes them, and every run's time, to a file.

    bench/startup.py BUILD_DIR [--runs N] [--json FILE]
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TITLE = "メモ"
MIB = 1024 * 1024

ENGLISH = [
    "Shopping: milk, eggs, bread, coffee beans and a new notebook for the meeting.",
    "TODO: fix the printer driver on the second floor; call support at 03-1234-5678.",
    "Remember the dentist on Thursday at 4 pm, and bring the insurance card.",
    "Ideas for the talk: start with the demo, then the numbers, questions last.",
]
JAPANESE = [
    "明日の会議は十時から。資料を三部印刷して、田中さんに確認すること。",
    "メモ：駅前の本屋で「吾輩は猫である」を買う。ポイントカードを忘れずに。",
    "来週の出張　新幹線のぞみ２０５号、東京駅八時発。ホテルは予約済み。",
    "ｶﾀｶﾅの半角も混じる。電話番号は０３－１２３４－５６７８です。",
]


def note_bytes(size, content):
    """A note of exactly `size` bytes of UTF-8 with LF line breaks: English
    and Japanese lines taking turns ("mixed"), or English only ("ascii")."""
    lines = []
    total = 0
    i = 0
    while total < size:
        if content == "ascii" or i % 2 == 0:
            line = ENGLISH[(i // 2) % 4] if content != "ascii" else ENGLISH[i % 4]
        else:
            line = JAPANESE[(i // 2) % 4]
        encoded = line.encode("utf-8") + b"\n"
        lines.append(encoded)
        total += len(encoded)
        i += 1
    data = b"".join(lines)[:size]
    # Never end inside a character.
    while data and (data[-1] & 0xC0) == 0x80:
        data = data[:-1]
    if data and data[-1] >= 0xC0:
        data = data[:-1]
    return data + b"x" * (size - len(data))


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.02)
    sys.exit(f"startup.py: {what} did not happen within {seconds} s")


class Display:
    """Xvfb on a free display number, with openbox managing it."""

    def __init__(self, scratch):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                sys.exit("startup.py: Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("SESSION_MANAGER", None)
        self.openbox = subprocess.Popen(
            ["openbox", "--sm-disable"], env=self.env, cwd=scratch,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def managed():
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                 capture_output=True, text=True).stdout
            return "window id" in out
        wait_for(managed, 20, "openbox taking the screen")

    def close(self):
        for process in (self.openbox, self.xvfb):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def measure(launchwait, program, cwd, env, settle_ms):
    out = subprocess.run([launchwait, TITLE, str(settle_ms), "--", program], cwd=cwd, env=env,
                         capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"startup.py: {os.path.basename(program)}: {out.stderr.strip()}")
    fields = dict(item.split("=") for item in out.stdout.split())
    return float(fields["startup_ms"]), int(fields["rss_kib"]) / 1024.0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", help="the build directory holding memobar, barebar and launchwait")
    parser.add_argument("--runs", type=int, default=61, help="measured runs of each program per case")
    parser.add_argument("--warmup", type=int, default=3, help="runs of each first, not counted")
    parser.add_argument("--settle-ms", type=int, default=300, help="CPU-idle time before memory is read")
    parser.add_argument("--content", choices=["mixed", "ascii"], default="mixed",
                        help="what the notes hold: English and Japanese lines, or English only")
    parser.add_argument("--json", help="also write the results to this file")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    launchwait = os.path.join(build, "launchwait")
    for tool in ("Xvfb", "openbox", "xprop"):
        if not shutil.which(tool):
            sys.exit(f"startup.py: {tool} is missing (make bench installs it)")

    scratch = tempfile.mkdtemp(prefix="memobar-startup-")
    display = None
    try:
        # The programs run from a folder of their own, so that memobar's
        # settings file beside it is a fresh one (it is never written: the
        # programs are killed once measured).
        bindir = os.path.join(scratch, "bin")
        os.mkdir(bindir)
        programs = {}
        for name in ("barebar", "memobar"):
            programs[name] = os.path.join(bindir, name)
            shutil.copy2(os.path.join(build, name), programs[name])

        cases = [("4 KiB", 4 * 1024), ("1 MiB", MIB), ("4 KiB, first start", 4 * 1024)]
        folders = {}
        for label, size in cases:
            folder = os.path.join(scratch, "notes-" + label.replace(" ", "").replace(",", "-"))
            os.mkdir(folder)
            data = note_bytes(size, args.content)
            for slot in range(1, 6):
                with open(os.path.join(folder, f"Memo{slot}.txt"), "wb") as f:
                    f.write(data)
            folders[label] = folder
        written = time.monotonic()

        runtime = os.path.join(scratch, "runtime")
        os.mkdir(runtime, 0o700)
        display = Display(scratch)
        # memobar remembers its text measures in the cache folder, as in
        # everyday use: every start but the first finds them there. The case
        # "first start" forgets them before each run of memobar.
        cache = os.path.join(scratch, "cache")
        measures = os.path.join(cache, "memobar", "text-measures")
        env = dict(display.env, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8", XDG_RUNTIME_DIR=runtime,
                   XDG_CACHE_HOME=cache, XDG_STATE_HOME=os.path.join(scratch, "state"))

        # memobar reads ahead, while the toolkit starts, only notes that were
        # left alone for a few seconds, as notes are when a session starts.
        time.sleep(max(0.0, written + 3.5 - time.monotonic()))

        results = {"runs": args.runs, "content": args.content, "cases": {}}
        for label, size in cases:
            samples = {"barebar": [], "memobar": []}
            for i in range(args.warmup + args.runs):
                # Alternate which goes first, so neither always follows the other.
                order = ("barebar", "memobar") if i % 2 == 0 else ("memobar", "barebar")
                for name in order:
                    if name == "memobar" and label.endswith("first start") and os.path.exists(measures):
                        os.remove(measures)
                    sample = measure(launchwait, programs[name], folders[label], env, args.settle_ms)
                    if i >= args.warmup:
                        samples[name].append(sample)
            case = {"note_bytes": size, "notes": 5}
            for name, values in samples.items():
                times = [t for t, _ in values]
                case[name + "_runs_ms"] = times
                case[name] = {
                    "startup_ms": statistics.median(times),
                    "startup_ms_min": min(times),
                    "startup_ms_max": max(times),
                    "rss_mib": statistics.median([r for _, r in values]),
                }
            case["startup_ratio"] = case["memobar"]["startup_ms"] / case["barebar"]["startup_ms"]
            case["rss_extra_mib"] = case["memobar"]["rss_mib"] - case["barebar"]["rss_mib"]
            results["cases"][label] = case

        small, large = results["cases"]["4 KiB"], results["cases"]["1 MiB"]
        note_mib = 5 * (large["note_bytes"] - small["note_bytes"]) / MIB
        results["rss_per_note_mib"] = (large["rss_extra_mib"] - small["rss_extra_mib"]) / note_mib
    finally:
        if display:
            display.close()
        shutil.rmtree(scratch, ignore_errors=True)

    print(f"start-up and memory, medians of {args.runs} runs each, notes: {args.content}")
    print(f"{'notes':<24}{'bare bar':>12}{'memobar':>12}{'ratio':>8}{'bare RSS':>12}{'memobar RSS':>13}{'extra':>9}")
    for label, case in results["cases"].items():
        bare, memo = case["barebar"], case["memobar"]
        print(f"5 x {label:<20}{bare['startup_ms']:>9.1f} ms{memo['startup_ms']:>9.1f} ms{case['startup_ratio']:>7.3f}x"
              f"{bare['rss_mib']:>8.1f} MiB{memo['rss_mib']:>9.1f} MiB{case['rss_extra_mib']:>5.1f} MiB")
    print(f"memory per MiB of note text: {results['rss_per_note_mib']:.2f} MiB")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=2)


if __name__ == "__main__":
    main()
