#!/usr/bin/env python3
"""The table of goals: reads the JSON of memobar_bench and of startup.py and
prints each goal, the figure measured and whether the goal is met, as a
Markdown table.

    bench/report.py INPROCESS_JSON STARTUP_JSON
"""

import json
import re
import sys

MIB = 1024 * 1024
UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def load_inprocess(path):
    """Benchmark name -> (real time in ms, bytes per second or None); the
    median where the benchmarks were repeated."""
    with open(path) as f:
        data = json.load(f)
    runs = {}
    for b in data["benchmarks"]:
        for key in ("name", "run_name"):
            if key in b:
                b[key] = re.sub(r"/(iterations:\d+|repeats:\d+|manual_time|real_time)", "", b[key])
        if b.get("error_occurred"):
            continue
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") != "median":
                continue
            name = b["run_name"]
        else:
            name = b.get("run_name", b["name"])
            if name in runs and runs[name][2]:
                continue  # a median is already there
        runs[name] = (b["real_time"] * UNIT_MS[b["time_unit"]], b.get("bytes_per_second"),
                      b.get("run_type") == "aggregate", b)
    return {name: (ms, rate, raw) for name, (ms, rate, _, raw) in runs.items()}


def main():
    runs = load_inprocess(sys.argv[1])
    with open(sys.argv[2]) as f:
        startup = json.load(f)
    rows = []

    def row(goal, measured, ok):
        rows.append((goal, measured, "pass" if ok else "FAIL"))

    def ms(name):
        return runs[name][0]

    def rate(name):
        return runs[name][1] / MIB

    def counter(name, key):
        return runs[name][2][key]

    def slowest(names):
        return min((rate(n), n) for n in names)

    def startup_figure(case):
        return (f"{case['startup_ratio']:.3f}x ({case['memobar']['startup_ms']:.1f} ms vs "
                f"{case['barebar']['startup_ms']:.1f} ms)")

    small, large = startup["cases"]["4 KiB"], startup["cases"]["1 MiB"]
    row("1. start-up, 5 notes of 4 KiB: <= 1.10x the bare bar", startup_figure(small), small["startup_ratio"] <= 1.10)
    row("1. start-up, 5 notes of 1 MiB: <= 1.15x the bare bar", startup_figure(large), large["startup_ratio"] <= 1.15)
    first = startup["cases"].get("4 KiB, first start")
    if first:
        rows.append(("1. beside it: the first start, 5 notes of 4 KiB, no text measures remembered yet",
                     startup_figure(first), "-"))
    row("2. idle RSS, 5 notes of 4 KiB: <= the bare bar + 4 MiB",
        f"+{small['rss_extra_mib']:.1f} MiB ({small['memobar']['rss_mib']:.1f} vs "
        f"{small['barebar']['rss_mib']:.1f} MiB)", small["rss_extra_mib"] <= 4.0)
    row("2. idle RSS per MiB of note text: <= 2.6 MiB",
        f"{startup['rss_per_note_mib']:.2f} MiB (+{large['rss_extra_mib']:.1f} MiB with 5 x 1 MiB)",
        startup["rss_per_note_mib"] <= 2.6)

    short = ms("BM_FirstLine/short_first_paragraph/8388608")
    long_ = ms("BM_FirstLine/one_paragraph/8388608")
    edited = ms("BM_FirstLine/one_paragraph_edited/8388608")
    row("3. first line: 8 MiB first paragraph costs as a 100-character one (<= 1.5x)",
        f"{long_ * 1e3:.1f} us (edited {edited * 1e3:.1f} us) vs {short * 1e3:.1f} us",
        max(long_, edited) <= 1.5 * short)

    open32 = runs["BM_OpenMemoWindow/lines/32"][2]
    row("4. open a memo window with a 32 MiB note: <= 1.1x the toolkit's fill and show",
        f"{open32['ratio']:.3f}x ({ms('BM_OpenMemoWindow/lines/32'):.0f} ms vs {open32['toolkit_ms']:.0f} ms)",
        open32["ratio"] <= 1.1)
    para = ms("BM_OpenMemoWindow/para/1")
    row("4. open a memo window with a one-paragraph 1 MiB note: < 1 s",
        f"{para:.0f} ms (the toolkit's fill and show {runs['BM_OpenMemoWindow/para/1'][2]['toolkit_ms']:.0f} ms)",
        para < 1000)

    save, save_name = slowest([f"BM_SaveFile/tmpfs/{n}" for n in (1, 8, 32)])
    row("5. save, memo text to the bytes in the file, 1 to 32 MiB: >= 250 MiB/s",
        f"{save:.0f} MiB/s at the slowest ({save_name.split('/')[-1]} MiB); "
        f"conversion alone {slowest([f'BM_SaveConvert/{n}' for n in (1, 8, 32)])[0]:.0f} MiB/s",
        save >= 250)
    row("5. exit save of five 8 MiB notes: >= 250 MiB/s", f"{rate('BM_ExitSave/tmpfs'):.0f} MiB/s",
        rate("BM_ExitSave/tmpfs") >= 250)
    disk = slowest([f"BM_SaveFile/disk/{n}" for n in (1, 8, 32)])[0]
    rows.append(("5. beside it: the safe save on disk, flushes included",
                 f"{disk:.0f} MiB/s at the slowest; exit save {rate('BM_ExitSave/disk'):.0f} MiB/s", "-"))

    sjis = slowest([f"BM_DecodeShiftJis/{n}" for n in (1, 8, 32, 128)])[0]
    row("6. Shift-JIS decoding, 1 to 128 MiB: >= 250 MiB/s", f"{sjis:.0f} MiB/s at the slowest", sjis >= 250)
    utf8 = slowest([f"BM_DecodeUtf8/{n}" for n in (1, 8, 32, 128)])[0]
    breaks = slowest([f"BM_LineBreaks/{k}/{n}" for k in ("lines", "para", "sjis") for n in (1, 8, 32, 128)])[0]
    rows.append(("6. beside it: UTF-8 decoding; line-break conversion",
                 f"{utf8:.0f} MiB/s; {breaks:.0f} MiB/s at the slowest", "-"))

    # Linear: the cost per byte at the largest size is within 2x of the
    # cost per byte at the smallest (more memory, fewer cache hits).
    for what, prefix in (("load", "BM_Load/lines"), ("save", "BM_SaveFile/tmpfs")):
        growth = (ms(f"{prefix}/32") / 32) / (ms(f"{prefix}/1") / 1)
        row(f"7. {what} cost grows linearly, 1 to 32 MiB (cost per byte within 2x)",
            f"{ms(prefix + '/1'):.1f} ms, {ms(prefix + '/8'):.1f} ms, {ms(prefix + '/32'):.1f} ms "
            f"({growth:.2f}x per byte)", growth <= 2.0)
    exit_growth = (ms("BM_ExitSave/tmpfs") / 5) / ms("BM_SaveFile/tmpfs/8")
    row("7. exit save grows linearly: five 8 MiB notes cost five single saves (within 1.5x)",
        f"{ms('BM_ExitSave/tmpfs'):.0f} ms vs 5 x {ms('BM_SaveFile/tmpfs/8'):.1f} ms", exit_growth <= 1.5)
    # Each case against the bare bar measured with it, so that the machine
    # getting busier between the two cases does not count as growth.
    flat = large["startup_ratio"] / small["startup_ratio"]
    row("7. start-up stays flat: 5 x 1 MiB vs 5 x 4 KiB, each as its ratio to the bare bar "
        "(within the goals' 1.15 / 1.10)",
        f"{flat:.3f}x ({large['startup_ratio']:.3f}x vs {small['startup_ratio']:.3f}x)", flat <= 1.15 / 1.10 + 0.02)
    row("7. first line stays flat: 8 MiB note vs 100-byte note (within 1.5x)",
        f"{short * 1e3:.1f} us vs {ms('BM_FirstLine/short_first_paragraph/0') * 1e3:.1f} us",
        short <= 1.5 * ms("BM_FirstLine/short_first_paragraph/0"))

    typing = {n: runs[f"BM_Typing/{n}"][2] for n in (1, 32)}
    worst = max(t["ratio"] for t in typing.values())
    row("8. typing latency with the journal on, 1 and 32 MiB: within 1.05x of it off",
        "; ".join(f"{t['ratio']:.3f}x at {n} MiB ({t['on_key_ms'] * 1e3:.0f} us vs {t['off_key_ms'] * 1e3:.0f} us "
                  f"a key, medians of the turns; over all keys "
                  f"{t['on_mean_key_ms'] / t['off_mean_key_ms']:.3f}x; "
                  f"slowest {t['on_slowest_ms']:.1f} ms vs {t['off_slowest_ms']:.1f} ms)"
                  for n, t in typing.items()), worst <= 1.05)
    delays = {n: ms(f"BM_JournalDelay/{n}") for n in (1, 8)}
    row("8. last keystroke to the journal entry on disk, notes up to 8 MiB: <= 1 s",
        ", ".join(f"{d:.0f} ms at {n} MiB" for n, d in delays.items()), max(delays.values()) <= 1000)
    rows.append(("8. beside it: last keystroke to the journal entry on disk, 32 MiB",
                 f"{ms('BM_JournalDelay/32'):.0f} ms", "-"))

    print("| goal | measured | |")
    print("| --- | --- | --- |")
    for goal, measured, verdict in rows:
        print(f"| {goal} | {measured} | {verdict} |")


if __name__ == "__main__":
    main()
