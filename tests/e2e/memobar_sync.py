#!/usr/bin/env python3
"""End-to-end tests of notes in a folder that a sync engine keeps in step
with a folder elsewhere, as a person's notes are between two computers.

    memobar_sync.py MEMOBAR CASE...

Each case starts two Syncthing engines on this machine that keep folders A
and B in sync over the loopback interface only (see syncpair.py). The cases
that run memobar start one Xvfb with openbox, and a memobar working in each
folder, both on that display; each is driven only through the X server, as
memobar_e2e.py drives one. Every case ends within CASE_SECONDS, cleaning up
after itself. Run with --list for the case names.
"""

import contextlib
import os
import re
import shutil
import signal
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from memobar_driver import Memobar  # noqa: E402
from syncpair import WATCH_DELAY_S, Engine, SyncPair  # noqa: E402
from x11session import Failure, X11Session, check, check_equal, run_cases, wait_for  # noqa: E402

CASE_SECONDS = 90
# How long after a file changed in one folder the same bytes must be in the
# other: the watcher's delay, then a scan, an index message and a pull, on
# a machine that runs other tests too. The rescan as a safety net comes only
# after RESCAN_INTERVAL_S (10 s), so a change the watcher missed fails this.
SYNC_SECONDS = WATCH_DELAY_S + 5
# How long memobar has, once a note's new file is in its folder, to show it.
PROGRAM_SECONDS = 1.0

NOTE_NAME = re.compile(r"^Memo([1-5])\.txt$")
# The copies that keep a version a save would have lost: memobar's own,
# and the sync engine's when both folders changed before they met.
CONFLICT_COPY = re.compile(r"^Memo([1-5])\.(conflict-\d{8}-\d{6}|sync-conflict-\d{8}-\d{6}-[A-Z0-9]{7})\.txt$")


def describe(files):
    return "\n".join(f"    {name}: {data!r}" for name, data in sorted(files.items())) or "    (none)"


def replace_by_rename(folder, name, data):
    """Writes `name` as memobar saves a note: a new hidden file beside it,
    flushed, then renamed over it."""
    temporary = os.path.join(folder, f".{name}.Xy12Zq")
    with open(temporary, "wb") as f:
        f.write(data)
        f.flush()
        os.fsync(f.fileno())
    os.replace(temporary, os.path.join(folder, name))


# --- the engines alone -----------------------------------------------------------


def case_sync_engines_both_ways(binary):
    """A note written into A is in B byte for byte a moment later, and one
    replaced in B by a rename, as a safe save does it, is in A; a note of
    several of the engine's blocks arrives whole."""
    small = "買い物\r\n牛乳\x00\xff".encode("utf-8") + b"\xff\xfe\r\nno line break at the end"
    # 2 MiB of bytes that do not repeat, so that every block is its own.
    large = b"".join(i.to_bytes(4, "little") * 4 for i in range(2 * 1024 * 1024 // 16))
    replaced = "書き換え\r\nfrom B".encode("utf-8")
    with SyncPair() as pair:
        try:
            with open(os.path.join(pair.a.folder, "Memo1.txt"), "wb") as f:
                f.write(small)
            with open(os.path.join(pair.a.folder, "Memo2.txt"), "wb") as f:
                f.write(large)
            a_to_b = max(pair.wait_for_file(pair.b, "Memo1.txt", small, SYNC_SECONDS),
                         pair.wait_for_file(pair.b, "Memo2.txt", large, SYNC_SECONDS))

            replace_by_rename(pair.b.folder, "Memo1.txt", replaced)
            b_to_a = pair.wait_for_file(pair.a, "Memo1.txt", replaced, SYNC_SECONDS)

            files = pair.wait_settled()
            check_equal(sorted(files), ["Memo1.txt", "Memo2.txt"],
                        "files in both folders once they settled (the hidden file of the rename is gone)")
            check(files["Memo2.txt"] == large, "Memo2.txt is not the 2 MiB written into A")
        except Failure as failure:
            raise Failure(f"{failure}{pair.logs()}") from None
    return f"A to B {a_to_b:.1f} s, B to A {b_to_a:.1f} s"


# Settings that would take an engine off the loopback interface, each as
# (what the check must name, an edit of the configuration file).
def set_option(name, value):
    return lambda root: setattr(root.find(f"options/{name}"), "text", value)


def add_element(path, tag, value):
    def edit(root):
        element = ET.SubElement(root.find(path), tag)
        element.text = value
    return edit


def set_first(path, value):
    return lambda root: setattr(root.find(path), "text", value)


def remove_all(path, tag):
    def edit(root):
        parent = root.find(path)
        for element in parent.findall(tag):
            parent.remove(element)
    return edit


LEAKS = [
    ("localAnnounceEnabled", set_option("localAnnounceEnabled", "true")),
    ("globalAnnounceEnabled", set_option("globalAnnounceEnabled", "true")),
    ("relaysEnabled", set_option("relaysEnabled", "true")),
    ("natEnabled", set_option("natEnabled", "true")),
    ("stunKeepaliveStartS", set_option("stunKeepaliveStartS", "180")),
    ("urAccepted", set_option("urAccepted", "3")),
    ("crashReportingEnabled", set_option("crashReportingEnabled", "true")),
    ("autoUpgradeIntervalH", set_option("autoUpgradeIntervalH", "12")),
    ("listenAddress 'default'", set_option("listenAddress", "default")),
    ("listenAddress 'quic://0.0.0.0:22000'", add_element("options", "listenAddress", "quic://0.0.0.0:22000")),
    ("no listenAddress", remove_all("options", "listenAddress")),
    ("address 'dynamic'", set_first("device[2]/address", "dynamic")),
    ("address 'tcp://192.0.2.1:22000'", add_element("device[2]", "address", "tcp://192.0.2.1:22000")),
    ("has no address", remove_all("device[2]", "address")),
    ("address 'dynamic'", set_first("defaults/device/address", "dynamic")),
    ("GUI address '0.0.0.0:8384'", set_first("gui/address", "0.0.0.0:8384")),
    ("stunServer 'default'", set_option("stunServer", "default")),
    ("globalAnnounceServer 'default'", set_option("globalAnnounceServer", "default")),
]


def case_sync_configuration_check_refuses_leaks(binary):
    """The check that runs before an engine starts passes the configuration
    the harness writes and refuses it with any one setting changed that
    would send traffic off the loopback interface, naming that setting.
    No engine is started."""
    base = tempfile.mkdtemp(prefix="memobar-sync-check-")
    try:
        a = Engine("A", base, os.path.join(base, "folder-A"))
        b = Engine("B", base, os.path.join(base, "folder-B"))
        for engine in (a, b):
            engine.generate()
        a.listen_port, b.listen_port = 40001, 40002
        a.configure(b, 40003, a.listen_port)
        a.check_configuration(b)
        with open(a.config_path, "rb") as f:
            written = f.read()
        for named, edit in LEAKS:
            root = ET.fromstring(written)
            edit(root)
            ET.ElementTree(root).write(a.config_path, encoding="unicode")
            try:
                a.check_configuration(b)
            except Failure as failure:
                check(named in str(failure), f"the check refused the configuration with {named} but did not "
                      f"name it: {failure}")
            else:
                raise Failure(f"the check let a configuration with {named} through")
    finally:
        shutil.rmtree(base, ignore_errors=True)


# --- memobar in each folder --------------------------------------------------------


class FolderMemobar(Memobar):
    """A memobar that shares its X display with another: its windows are the
    ones whose _NET_WM_PID is its process's, and it keeps its remembered
    text measures in a cache of its own."""

    def __init__(self, session, binary, base, name):
        os.makedirs(base)
        super().__init__(session, binary, base)
        self.name = name
        self.env = {"XDG_CACHE_HOME": os.path.join(base, "cache")}

    def __repr__(self):
        return f"memobar {self.name}"

    def windows(self):
        if self.process is None:
            return []
        pid = [self.process.pid]
        return [w for w in super().windows() if self.session.prop_cardinals(w, "_NET_WM_PID") == pid]

    def activate_memo(self, window):
        self.session.activate(window)
        wait_for(lambda: self.session.has_focus(window), f"{self}'s memo window {window:#x} to be active")


# Where each bar goes: apart, and clear of the memo windows' designed places.
BAR_SETTINGS = {"A": "[Form]\r\nLeft=206\r\nTop=91\r\n", "B": "[Form]\r\nLeft=206\r\nTop=760\r\n"}


@contextlib.contextmanager
def two_folders(binary, notes):
    """An X session, two memobar copies and the two engines, with `notes`
    ({slot: bytes}) written into A and synced to B before either memobar
    starts. Yields (session, pair, a, b); a and b are not started yet."""
    with X11Session() as session:
        a = FolderMemobar(session, binary, os.path.join(session.dir, "a"), "A")
        b = FolderMemobar(session, binary, os.path.join(session.dir, "b"), "B")
        for app in (a, b):
            app.write_settings(BAR_SETTINGS[app.name])
        for slot, data in notes.items():
            a.write_memo(slot, data)
        with SyncPair(a.work_dir, b.work_dir) as pair:
            try:
                files = pair.files(pair.b)
                check_equal({name: files.get(name) for name in files if NOTE_NAME.match(name)},
                            {f"Memo{slot}.txt": data for slot, data in notes.items()},
                            "notes in B before memobar starts")
                yield session, pair, a, b
            except Exception as error:
                details = ""
                for app in (a, b):
                    try:
                        windows = app.describe_viewable()
                    except Failure:
                        windows = "(unreadable)"
                    details += f"\n  {app}'s mapped windows: {windows}\n  {app}'s output:\n{app.log_tail()}"
                details += (f"\n  files in A:\n{describe(pair.files(pair.a))}"
                            f"\n  files in B:\n{describe(pair.files(pair.b))}{pair.logs()}")
                if isinstance(error, Failure):
                    raise Failure(f"{error}{details}") from None
                print(details)
                raise
            finally:
                for app in (a, b):
                    app.stop()


def start_both(a, b):
    for app in (a, b):
        app.start()
    for app in (a, b):
        app.wait_for_main()


def versions_of(files, slot):
    """The contents of a note and of its conflict copies."""
    def of_note(name):
        copy = CONFLICT_COPY.match(name)
        return name == f"Memo{slot}.txt" or (copy is not None and copy.group(1) == str(slot))
    return [data for name, data in files.items() if of_note(name)]


def conflict_copies(files):
    return sorted(name for name in files if CONFLICT_COPY.match(name))


# Shared by the cases below: the notes as both folders start.
STARTING_NOTES = {
    1: "一つ目\r\nbefore".encode("utf-8"),
    2: b"",
    3: b"three, shared",
    4: b"four\r\nbefore",
    5: b"five, shared",
}


def case_sync_edited_note_reaches_the_other_bar(binary):
    """Notes edited and closed in A reach B: B's memo window, opened after
    the new file arrived, holds A's text; a note B never opened is not put
    back by B's exit save, nor is B's later edit put back by A's."""
    with two_folders(binary, STARTING_NOTES) as (s, pair, a, b):
        start_both(a, b)
        memo = a.click_button(1)
        s.key("ctrl+a")
        s.type_text("after\nedited in A")
        a.close_window(memo)
        memo = a.click_button(4)
        s.key("ctrl+End")
        s.type_text(" +A")
        a.close_window(memo)
        edited = {1: b"after\r\nedited in A", 4: b"four\r\nbefore +A"}
        for slot, data in edited.items():
            check_equal(a.read_memo(slot), data, f"A's Memo{slot}.txt after its window closed")
            pair.wait_for_file(pair.b, f"Memo{slot}.txt", data, SYNC_SECONDS)
        time.sleep(PROGRAM_SECONDS)

        # What B's memo holds is what B's save writes, with the mark typed
        # at its end.
        memo = b.click_button(1)
        s.key("ctrl+End")
        s.type_text(" +B")
        b.close_window(memo)
        check_equal(b.read_memo(1), b"after\r\nedited in A +B", "B's Memo1.txt after B's memo window 1 closed")
        pair.wait_for_file(pair.a, "Memo1.txt", b"after\r\nedited in A +B", SYNC_SECONDS)
        time.sleep(PROGRAM_SECONDS)

        # Memo 4 was never opened in B, and memo 1 in A was closed before
        # B's edit came: neither exit save may put an older text back.
        b.quit()
        files = pair.wait_settled()
        check_equal(files.get("Memo4.txt"), edited[4], "Memo4.txt once B's exit save has synced")
        a.quit()
        files = pair.wait_settled()
        expected = {**{f"Memo{slot}.txt": data for slot, data in STARTING_NOTES.items()},
                    "Memo1.txt": b"after\r\nedited in A +B", "Memo4.txt": edited[4]}
        notes = {name: data for name, data in files.items() if NOTE_NAME.match(name)}
        check_equal(notes, expected, "the notes in both folders after both exit saves")
        check_equal(conflict_copies(files), [], "conflict copies (nothing was edited on both sides at once)")


def case_sync_same_note_edited_on_both_sides(binary):
    """The same note edited in A and in B before either window closes:
    every version typed is kept, in the note or in a conflict copy, in
    both folders. Note 3 is closed in A first and in B only once A's
    version has reached B; note 5 is closed on both sides at once, before
    the engines meet."""
    with two_folders(binary, STARTING_NOTES) as (s, pair, a, b):
        start_both(a, b)
        windows = {}
        for app in (a, b):
            for slot in (3, 5):
                windows[app.name, slot] = app.click_button(slot)
                s.key("ctrl+End")
                s.type_text(f"\nfrom {app.name}")
        typed = {(name, slot): STARTING_NOTES[slot] + f"\r\nfrom {name}".encode()
                 for name in "AB" for slot in (3, 5)}

        a.close_window(windows["A", 3])
        check_equal(a.read_memo(3), typed["A", 3], "A's Memo3.txt after its window closed")
        pair.wait_for_file(pair.b, "Memo3.txt", typed["A", 3], SYNC_SECONDS)
        time.sleep(PROGRAM_SECONDS)
        # A's version reached B under B's own edit: B's close keeps it as a
        # conflict copy and says so in a box.
        check_equal(b.close_window_answering(windows["B", 3]), 1, "boxes at B's close of note 3")

        a.close_window_answering(windows["A", 5])
        b.close_window_answering(windows["B", 5])

        # Checked once the windows are closed, and again after each exit
        # save, one at a time, so that two saves of the same note never meet
        # as a conflict of the engine's that would keep what a save lost.
        for step in ("both windows closed", "A's exit save", "B's exit save"):
            if step == "A's exit save":
                a.quit()
            elif step == "B's exit save":
                b.quit()
            files = pair.wait_settled(timeout=30)
            for name, slot in typed:
                check(typed[name, slot] in versions_of(files, slot),
                      f"after {step}, the version of note {slot} typed in {name}, {typed[name, slot]!r}, "
                      "is in no note file or conflict copy of the folders")


def case_sync_shown_note_replaced_by_the_engine(binary):
    """A note whose memo window is shown in B, unchanged, is replaced by the
    engine with A's edit: B's memo takes the new text, so that what is
    typed in B next goes on from A's text, and B's save keeps it."""
    with two_folders(binary, STARTING_NOTES) as (s, pair, a, b):
        start_both(a, b)
        shown = b.click_button(1)
        memo = a.click_button(1)
        s.key("ctrl+a")
        s.type_text("new first line\nfrom A")
        a.close_window(memo)
        new = b"new first line\r\nfrom A"
        pair.wait_for_file(pair.b, "Memo1.txt", new, SYNC_SECONDS)
        time.sleep(PROGRAM_SECONDS)

        # The memo's text is read through B's own save: the mark typed at
        # its end goes on from whatever the memo held.
        b.activate_memo(shown)
        s.key("ctrl+End")
        s.type_text(" +B")
        b.close_window(shown)
        check_equal(b.read_memo(1), new + b" +B", "B's Memo1.txt after its shown, unchanged memo took A's "
                    "text and B typed at its end")
        # A's exit save comes once B's text has reached A, and B's exit save
        # once A's has settled: each note changed on one side at a time.
        pair.wait_for_file(pair.a, "Memo1.txt", new + b" +B", SYNC_SECONDS)
        time.sleep(PROGRAM_SECONDS)
        a.quit()
        pair.wait_settled()
        b.quit()
        files = pair.wait_settled()
        check_equal(files.get("Memo1.txt"), new + b" +B", "Memo1.txt in both folders after both exit saves")


REQUIRED_TOOLS = ("syncthing",)
X_TOOLS = ("Xvfb", "openbox", "xdotool", "wmctrl", "xprop", "xwininfo", "xdpyinfo", "xmodmap")

# The cases CTest runs, in the order --list gives them.
CASES = {
    "sync_configuration_check_refuses_leaks": case_sync_configuration_check_refuses_leaks,
    "sync_engines_both_ways": case_sync_engines_both_ways,
    "sync_edited_note_reaches_the_other_bar": case_sync_edited_note_reaches_the_other_bar,
    "sync_same_note_edited_on_both_sides": case_sync_same_note_edited_on_both_sides,
    "sync_shown_note_replaced_by_the_engine": case_sync_shown_note_replaced_by_the_engine,
}
# Cases written ahead of the program's side, run only when named.
PENDING_CASES = {}
# The cases with a memobar in each folder, on an X server of their own.
NEEDS_X = {"sync_edited_note_reaches_the_other_bar", "sync_same_note_edited_on_both_sides",
           "sync_shown_note_replaced_by_the_engine"}


class CaseTimeout(Failure):
    pass


def on_alarm(*_):
    raise CaseTimeout(f"the case did not end within {CASE_SECONDS} s")


def main(argv):
    every = {**CASES, **PENDING_CASES}
    if len(argv) == 2 and argv[1] == "--list":
        print("\n".join(CASES))
        return 0
    if len(argv) < 3 or any(name not in every for name in argv[2:]):
        print(f"usage: {argv[0]} MEMOBAR CASE... (cases: {', '.join(CASES)}; "
              f"pending: {', '.join(PENDING_CASES)})", file=sys.stderr)
        return 2
    binary = os.path.abspath(argv[1])
    # Stopped from outside (a timeout), the cases still clean up after themselves.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    signal.signal(signal.SIGALRM, on_alarm)
    tools = REQUIRED_TOOLS + (X_TOOLS if NEEDS_X & set(argv[2:]) else ())
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        print(f"FAIL: missing tools {', '.join(missing)}; `make test-deps` installs them")
        return 1
    return run_cases(every, argv[2:], binary, CASE_SECONDS)

if __name__ == "__main__":
    sys.exit(main(sys.argv))
