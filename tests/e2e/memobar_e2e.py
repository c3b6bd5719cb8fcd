#!/usr/bin/env python3
"""End-to-end tests of memobar on a real X server with a window manager.

    memobar_e2e.py MEMOBAR CASE...

Each case starts its own Xvfb and openbox, runs a fresh copy of MEMOBAR, works
it only through the X server (pointer, keyboard, the window manager's close
and move requests) and checks what the X tools read back and the files that
the program wrote. It prints PASS or FAIL with the reason for every case and
exits non-zero when any failed. Run with --list for the case names.
"""

import contextlib
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from memobar_driver import APPLICATION_TITLE, MAIN_TITLE, Memobar, SystemWideMemobar  # noqa: E402
from x11session import Failure, X11Session, check, check_equal, run_cases, wait_for  # noqa: E402

# The main window's designed position, the top-left corner of its frame.
MAIN_DESIGNED_POSITION = (206, 91)


@contextlib.contextmanager
def running(binary, screen="1600x900x24", memos=None, settings=None, characters="", window_manager=True,
            system_wide=False):
    """An X session with a fresh memobar copy, set up but not started.

    `memos` maps slots to the bytes of memo files to create before the run;
    slots left out have no file. `system_wide` installs the copy as a
    system-wide install leaves it (see SystemWideMemobar). A failure's report
    gets the mapped windows and the program's and the window manager's
    output, read before everything is cleaned up."""
    with X11Session(screen, window_manager) as session:
        app = (SystemWideMemobar if system_wide else Memobar)(session, binary)
        try:
            for slot, data in (memos or {}).items():
                app.write_memo(slot, data)
            if settings is not None:
                app.write_settings(settings)
            session.bind_characters(characters)
            yield session, app
        except Exception as error:
            # Read while the servers still run; they are gone once this returns.
            try:
                windows = app.describe_viewable() if app.process else []
            except Failure:
                windows = "(unreadable)"
            details = (f"\n  mapped memobar windows: {windows}"
                       f"\n  memobar output:\n{app.log_tail()}"
                       f"\n  openbox output:\n{session.log_tail('openbox.log')}")
            if isinstance(error, Failure):
                raise Failure(f"{error}{details}") from None
            print(details)
            raise
        finally:
            app.stop()


EMPTY_NOTES = {slot: b"" for slot in range(1, 6)}


def outer(session, window):
    return session.outer_geometry(window)


def wait_for_outer(session, window, expected, what):
    """The window's outer bounds once they are `expected`: a Geometry, an
    (x, y) position, or a function of the bounds that gives either.

    A window may be mapped a moment before the program has fitted it to the
    frame that the window manager put round it; the bounds that count are
    the ones it settles at."""
    seen = []

    def wanted(g):
        value = expected(g) if callable(expected) else expected
        return tuple(value)

    def settled():
        g = session.outer_geometry(window)
        seen.append(g)
        return g if tuple(g)[:len(wanted(g))] == wanted(g) else None
    try:
        return wait_for(settled, what, timeout=10)
    except Failure:
        last = seen[-1] if seen else None
        message = f"{what}: expected {wanted(last) if last else expected!r}, got {last!r}"
        if last:
            left, right, top, bottom = session.frame_extents(window)
            want = wanted(last)
            if (last.x - want[0], last.y - want[1]) == (-left, -top):
                message += " (off by the frame: the client window, not the frame, went to the stored position)"
        raise Failure(message) from None


def wait_until_moved(session, window, old, what):
    """The window's outer geometry once its top-left corner has left `old`."""
    def moved():
        g = session.outer_geometry(window)
        return g if (g.x, g.y) != (old.x, old.y) else None
    return wait_for(moved, what)


def move(session, window, x, y, what):
    """Moves a window's frame to x, y through the window manager; its outer
    geometry once it has moved."""
    start = session.outer_geometry(window)
    session.move_resize(window, x, y)
    return wait_until_moved(session, window, start, f"{what} to move")


def close_and_start_again(session, app, memo, main_outer, memo_outer):
    """Closes memo window 1 and then the main window, which must keep their
    outer bounds, and starts the program again: both windows come back
    where they were, frame included."""
    app.close_window(memo)
    check_equal(app.stored_geometry("Form2"), tuple(memo_outer), "[Form2] after closing memo window 1")
    app.quit()
    check_equal(app.stored_geometry("Form"), tuple(main_outer), "[Form] after closing the main window")
    app.start()
    main = app.wait_for_main()
    wait_for_outer(session, main, main_outer, "the main window's outer bounds in run 2")
    memo = app.click_button(1)
    wait_for_outer(session, memo, memo_outer, "memo window 1's outer bounds in run 2")
    app.close_window(memo)
    app.quit()


# --- cases ---------------------------------------------------------------------


def case_first_run(binary):
    """Empty working directory, no settings file: five missing-file messages,
    one after another, before the main window is mapped; no file is made."""
    with running(binary) as (s, app):
        app.start()
        seen = []
        for n in range(1, 6):
            box = app.wait_for_message_box(f"missing-file message {n} of 5")
            check(box not in seen, f"message {n} is window {box:#x} again")
            check_equal(s.prop_bytes(box, "_NET_WM_NAME"), APPLICATION_TITLE.encode(),
                        f"_NET_WM_NAME of message {n}")
            check_equal(s.prop_bytes(box, "WM_NAME"), APPLICATION_TITLE.encode(), f"WM_NAME of message {n}")
            # Nothing else is mapped: no earlier box, no memo window, and not
            # yet the main window.
            check_equal(app.describe_viewable(), [(f"{box:#x}", APPLICATION_TITLE)],
                        f"mapped windows while message {n} is up")
            s.key("Return")
            wait_for(lambda: not s.is_viewable(box), f"message {n} to go away after Return")
            seen.append(box)

        main = app.wait_for_main()
        check_equal(app.describe_viewable(), [(f"{main:#x}", MAIN_TITLE)],
                    "mapped windows after the fifth message (no sixth message, no memo window)")
        check_equal(sorted(os.listdir(app.work_dir)), [], "files in the working directory after start-up")
        check(app.settings() is None, "a settings file exists before any window was closed")
        main_outer = wait_for_outer(s, main, MAIN_DESIGNED_POSITION,
                                    "the main window's frame position without a settings file")

        app.quit()
        check_equal(sorted(os.listdir(app.work_dir)), [], "files in the working directory after exit "
                    "(the exit save skips empty notes)")
        check_equal(app.stored_geometry("Form"), tuple(main_outer), "[Form] written at exit")
        check_equal(sorted(app.settings()), ["Form"], "sections of the settings file after exit")


# Typed right after the button's click, with no click into the memo window:
# the text arrives only when the memo has the keyboard focus.
TYPED = [
    # slot, keys typed, memo file after its window is closed
    (1, "first line\nsecond line", b"first line\r\nsecond line"),
    (4, "日本語のメモ\nabc", "日本語のメモ\r\nabc".encode("utf-8")),
    (5, "tab\there", b"tabhere"),  # Tab moves the focus, which stays on the memo
]


def case_notes(binary):
    """Typing into memo windows, closing them through the window manager, and
    the exit save of a memo window that is still open."""
    characters = "".join(text for _, text, _ in TYPED)
    with running(binary, memos=EMPTY_NOTES, characters=characters) as (s, app):
        app.start()
        app.wait_for_main()
        windows = {}
        for slot, text, _ in TYPED:
            windows[slot] = app.click_button(slot)
            s.type_text(text)

        # Back to the first memo window through the window manager: the memo
        # has the focus again whenever its window becomes active.
        s.activate(windows[1])
        wait_for(lambda: s.has_focus(windows[1]), "memo window 1 to be active again")
        s.type_text("\nthird")
        expected = {slot: data for slot, _, data in TYPED}
        expected[1] += b"\r\nthird"

        for slot, _, _ in TYPED:
            app.close_window(windows[slot])
            check_equal(app.read_memo(slot), expected[slot], f"Memo{slot}.txt after its window was closed")

        # The exit save: a memo window still open when the main window closes.
        open_window = app.click_button(3)
        s.type_text("still open\n")
        check_equal(app.read_memo(3), b"", "Memo3.txt before the exit save")
        app.quit()
        check(not s.is_viewable(open_window), "memo window 3 is still mapped after the program ended")
        check_equal(app.read_memo(3), b"still open\r\n", "Memo3.txt written by the exit save")
        check_equal(app.read_memo(2), b"", "Memo2.txt (empty, skipped by the exit save)")
        for slot, _, _ in TYPED:
            check_equal(app.read_memo(slot), expected[slot], f"Memo{slot}.txt after the exit save")
        sections = sorted(app.settings())
        check_equal(sections, ["Form", "Form2", "Form5", "Form6"],
                    "sections written (the window still open at exit keeps no geometry)")


def case_minimised(binary):
    """A memo window that the window manager minimised comes back through its
    button: viewable, active, its memo focused, and nothing reloaded."""
    with running(binary, memos={**EMPTY_NOTES, 2: b"on disk"}) as (s, app):
        app.start()
        app.wait_for_main()
        window = app.click_button(2)
        s.key("ctrl+End")
        s.type_text(", typed")
        s.minimize(window)
        wait_for(lambda: not s.is_viewable(window), "memo window 2 to be minimised")
        s.click(*app.button_point(2))
        wait_for(lambda: s.is_viewable(window) and s.has_focus(window),
                 "memo window 2 to be viewable and active again")
        s.type_text(" more")
        app.close_window(window)
        check_equal(app.read_memo(2), b"on disk, typed more", "Memo2.txt (the minimised window reloaded nothing)")


def case_second_start(binary):
    """A second start in the folder where memobar runs, through a link to it,
    brings the running copy's bar to the front and ends at once."""
    with running(binary, memos={**EMPTY_NOTES, 1: b"first"}) as (s, app):
        app.start()
        main = app.wait_for_main()
        memo = app.click_button(1)
        check(s.has_focus(memo), "memo window 1 has the focus before the second start")
        link = os.path.join(s.dir, "same-folder")
        os.symlink(app.work_dir, link)
        env = {**s.env, "XDG_CACHE_HOME": os.path.join(s.dir, "cache")}
        env.pop("QT_QPA_PLATFORM", None)
        second = subprocess.run([app.executable], cwd=link, env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=60)
        check_equal(second.returncode, 0, "the second start's exit status")
        check_equal(second.stderr, b"", "what the second start said")
        wait_for(lambda: s.has_focus(main), "the running copy's bar to come to the front")
        check(s.is_viewable(memo), "memo window 1 is still shown")
        app.quit()
        check_equal(app.read_memo(1), b"first", "Memo1.txt")


def case_locale_encoding(binary):
    """In a Japanese EUC-JP locale, notes are read and written in EUC-JP:
    Japanese typed into a memo is saved as EUC-JP bytes, and an EUC-JP note
    gives its window's title and is written back unchanged at exit."""
    note = "買い物\r\n牛乳".encode("euc_jp")
    notes = dict(EMPTY_NOTES)
    notes[2] = note
    with running(binary, memos=notes, characters="日本語") as (s, app):
        # A locale of our own, so that the test needs no locale generated on
        # the machine (only Debian's locale sources).
        locales = os.path.join(s.dir, "locales")
        os.mkdir(locales)
        made = s.run(["localedef", "-i", "ja_JP", "-f", "EUC-JP", os.path.join(locales, "ja_JP.EUC-JP")],
                     check=False)
        check(os.path.isdir(os.path.join(locales, "ja_JP.EUC-JP")),
              f"localedef could not make ja_JP.EUC-JP (is Debian's locales installed?): "
              f"{made.stderr.decode('utf-8', 'replace').strip()}")
        app.start(env={"LOCPATH": locales, "LC_ALL": "ja_JP.EUC-JP"})
        app.wait_for_main()
        typed = app.click_button(1)
        s.type_text("日本語\nabc")
        app.close_window(typed)
        check_equal(app.read_memo(1), "日本語\r\nabc".encode("euc_jp"), "Memo1.txt typed in the EUC-JP locale")
        loaded = app.click_button(2)
        check_equal(app.title(loaded), "買い物", "title of the EUC-JP note's window")
        app.quit()
        check_equal(app.read_memo(2), note, "the EUC-JP note after the exit save")


def case_geometry(binary):
    """Outer bounds, frame included, saved by one run and restored by the
    next; the memo windows' fit refuses every resize."""
    with running(binary, memos=EMPTY_NOTES) as (s, app):
        app.start()
        main = app.wait_for_main()
        left, right, top, bottom = s.frame_extents(main)
        check(left + right > 0 and top + bottom > 0,
              f"openbox draws no frame ({left, right, top, bottom}); the frame cannot be told apart")

        main_outer = move(s, main, 300, 200, "the main window")
        memo = app.click_button(1)
        memo_outer = move(s, memo, 500, 420, "memo window 1")
        client = s.client_geometry(memo)

        # A resize asked of the window manager with a move, and a resize sent
        # straight to the window followed by a move: the moves take effect,
        # the sizes do not.
        for how in ("wmctrl -e with a new size", "xdotool windowsize, then a move"):
            old = memo_outer
            if how.startswith("wmctrl"):
                s.move_resize(memo, old.x + 40, old.y + 60, old.width + 200, old.height + 100)
            else:
                s.resize_directly(memo, client.width + 300, client.height + 150)
                s.move_resize(memo, old.x + 40, old.y + 60)
            memo_outer = wait_until_moved(s, memo, old, f"the move of memo window 1 ({how})")
            check_equal((memo_outer.width, memo_outer.height), (old.width, old.height),
                        f"outer size of memo window 1 after {how}")
            check_equal(s.client_geometry(memo)[2:], client[2:], f"client size of memo window 1 after {how}")

        close_and_start_again(s, app, memo, main_outer, memo_outer)


def case_session_end_before_the_bar(binary):
    """A session that ends while a start-up message is up, before the bar has
    been on the screen, leaves the bar's section as it was: the bar has no
    outer bounds yet, only its client area's size. (That a bar closed
    normally keeps its bounds, frame included, first_run and geometry show.)"""
    settings = b"[Form]\r\nLeft=300\r\nTop=200\r\n"
    notes = {slot: b"" for slot in range(2, 6)}  # no Memo1.txt: its message comes first
    with running(binary, memos=notes) as (s, app):
        with open(app.settings_path, "wb") as f:
            f.write(settings)
        app.start()
        app.wait_for_message_box("the missing-file message of Memo1.txt")
        app.process.send_signal(signal.SIGTERM)
        app.wait_for_exit()
        with open(app.settings_path, "rb") as f:
            check_equal(f.read(), settings, "the settings file after the session ended before the bar was shown")


def case_session_end_without_a_frame(binary):
    """With no window manager, a bar on the screen has no frame and its client
    area is its outer bounds: a session end keeps them."""
    with running(binary, memos=EMPTY_NOTES, window_manager=False) as (s, app):
        app.start()
        main = app.wait_for_main()
        bar = s.client_geometry(main)
        app.process.send_signal(signal.SIGTERM)
        app.wait_for_exit()
        check_equal(app.stored_geometry("Form"), tuple(bar), "[Form] after the session ended")


def case_placement(binary):
    """Form3, the memo window of button 2, is placed by the window manager the
    first time, whatever [Form3] holds; Form2 honours [Form2]."""
    stored = {"Form2": (150, 500), "Form3": (900, 600)}
    settings = "".join(f"[{name}]\nLeft={x}\nTop={y}\n" for name, (x, y) in stored.items())
    with running(binary, memos=EMPTY_NOTES, settings=settings) as (s, app):
        app.start()
        app.wait_for_main()
        form3 = app.click_button(2)
        placed = outer(s, form3)
        check((placed.x, placed.y) != stored["Form3"],
              f"Form3 came up at its stored position {stored['Form3']}, not where the window manager puts it")
        hints = s.normal_hints(form3)
        check("specified location" not in hints,
              f"Form3 asks for a position, so the window manager cannot place it:\n{hints}")

        form2 = app.click_button(1)
        wait_for_outer(s, form2, stored["Form2"], "Form2's frame position")

        # Only the first showing is left to the window manager: closed and
        # shown again, Form3 comes back where it was.
        app.close_window(form3)
        check_equal(app.stored_geometry("Form3"), tuple(placed), "[Form3] after closing Form3")
        form3 = app.click_button(2)
        wait_for_outer(s, form3, placed, "Form3's outer bounds when shown again")
        app.close_window(form3)
        app.close_window(form2)
        app.quit()


def case_replaced_executable(binary):
    """The executable replaced on disk while the program runs, by a rename as
    package upgrades and builds do: the settings still go to memobar.ini
    beside it, and the message boxes are still captioned with its name."""
    with running(binary, memos=EMPTY_NOTES) as (s, app):
        app.start()
        app.wait_for_main()
        memo = app.click_button(1)
        replacement = app.executable + ".new"
        shutil.copy2(binary, replacement)
        os.rename(replacement, app.executable)
        app.close_window(memo)
        check_equal(sorted(os.listdir(app.bin_dir)), ["memobar", "memobar.ini"],
                    "files beside the replaced executable after a memo window closed")
        check_equal(sorted(app.settings()), ["Form2"], "sections of memobar.ini")

        # Button 2's note has gone since the start: its button announces it.
        os.remove(app.memo_path(2))
        before = set(app.viewable_windows())
        s.click(*app.button_point(2))
        box = app.wait_for_message_box("the missing-file message of Memo2.txt")
        check_equal(s.prop_bytes(box, "_NET_WM_NAME"), APPLICATION_TITLE.encode(),
                    "_NET_WM_NAME of a message box after the executable was replaced")
        s.key("Return")
        app.close_window(app.wait_for_new_memo_window(before | {box}, 2))
        app.quit()
        check_equal(sorted(os.listdir(app.bin_dir)), ["memobar", "memobar.ini"],
                    "files beside the replaced executable after exit")
        check_equal(sorted(app.settings()), ["Form", "Form2", "Form3"], "sections of memobar.ini after exit")


def case_system_wide_install(binary):
    """Installed in a folder its user may not write: memo windows close, the
    program ends, and the windows' bounds are kept in the user's own
    settings file and come back from it at the next start."""
    with running(binary, memos=EMPTY_NOTES, system_wide=True) as (s, app):
        app.start()
        main = app.wait_for_main()
        main_outer = move(s, main, 300, 200, "the main window")
        memo = app.click_button(1)
        memo_outer = move(s, memo, 500, 420, "memo window 1")
        close_and_start_again(s, app, memo, main_outer, memo_outer)
        check_equal(os.listdir(app.bin_dir), ["memobar"], "files beside the executable")
        check_equal(oct(os.stat(app.user_config).st_mode & 0o7777), oct(0o700),
                    "mode of the user's settings folder")


MONITOR_WIDTH, MONITOR_HEIGHT = 1280, 1024
MONITOR_ROWS = [
    # slot, stored Left/Top, where the frame must come up given its outer bounds
    (1, (MONITOR_WIDTH + 100, 50), lambda g: (100, 50)),  # same offset on the main window's monitor
    (3, (MONITOR_WIDTH + 1200, 950),  # and pulled back inside its right and bottom edges
     lambda g: (MONITOR_WIDTH - g.width, MONITOR_HEIGHT - g.height)),
    (4, (300, 300), lambda g: (300, 300)),  # already on the main window's monitor: left alone
]


def case_two_monitors(binary):
    """One Xvfb screen split into two monitors with xrandr --setmonitor: a
    memo window stored on the other monitor comes up on the main window's."""
    sections = {1: "Form2", 3: "Form4", 4: "Form5"}
    settings = "[Form]\nLeft=100\nTop=100\n" + "".join(
        f"[{sections[slot]}]\nLeft={x}\nTop={y}\n" for slot, (x, y), _ in MONITOR_ROWS)
    with running(binary, screen=f"{2 * MONITOR_WIDTH}x{MONITOR_HEIGHT}x24",
                 memos=EMPTY_NOTES, settings=settings) as (s, app):
        s.run(["xrandr", "--setmonitor", "e2e-left", f"{MONITOR_WIDTH}/338x{MONITOR_HEIGHT}/270+0+0", "screen"])
        s.run(["xrandr", "--setmonitor", "e2e-right",
               f"{MONITOR_WIDTH}/338x{MONITOR_HEIGHT}/270+{MONITOR_WIDTH}+0", "none"])
        monitors = s.run(["xrandr", "--listmonitors"]).stdout.decode()
        check(f"{MONITOR_WIDTH}/338x{MONITOR_HEIGHT}/270+{MONITOR_WIDTH}+0" in monitors
              and monitors.startswith("Monitors: 2"), f"xrandr did not split the screen:\n{monitors}")

        app.start()
        main = app.wait_for_main()
        wait_for_outer(s, main, (100, 100), "the main window's frame position (left monitor)")
        for slot, stored, expected in MONITOR_ROWS:
            memo = app.click_button(slot)
            wait_for_outer(s, memo, expected, f"frame position of memo window {slot} stored at {stored}")
            app.close_window(memo)
        app.quit()


def icon_of(session, window):
    """_NET_WM_ICON as (width, height, pixels); the property must hold
    exactly one image."""
    data = session.prop_cardinals(window, "_NET_WM_ICON")
    check(data, f"window {window:#x} has no _NET_WM_ICON")
    width, height = data[0], data[1]
    check_equal(len(data), 2 + width * height, f"_NET_WM_ICON length of window {window:#x} (one image)")
    return width, height, data[2:]


def case_taskbar(binary):
    """Window types, taskbar state, icons and titles as the window manager
    reads them."""
    notes = dict(EMPTY_NOTES)
    notes[2] = "買い物\r\n牛乳".encode("utf-8")
    with running(binary, memos=notes) as (s, app):
        app.start()
        main = app.wait_for_main()
        check_equal(s.prop_atoms(main, "_NET_WM_WINDOW_TYPE"), ["_NET_WM_WINDOW_TYPE_NORMAL"],
                    "the main window's _NET_WM_WINDOW_TYPE")
        check("_NET_WM_STATE_SKIP_TASKBAR" not in (s.prop_atoms(main, "_NET_WM_STATE") or []),
              "the main window is kept out of the taskbar")
        width, height, pixels = icon_of(s, main)
        check_equal((width, height), (32, 32), "the main window's icon size")
        check(all(p >> 24 == 0xFF for p in pixels), "the main window's icon has transparent pixels")

        empty = app.click_button(1)
        named = app.click_button(2)
        for slot, memo in ((1, empty), (2, named)):
            types = s.prop_atoms(memo, "_NET_WM_WINDOW_TYPE") or []
            check(types[:1] == ["_NET_WM_WINDOW_TYPE_UTILITY"],
                  f"memo window {slot}'s _NET_WM_WINDOW_TYPE is {types}, not UTILITY first")
            state = s.prop_atoms(memo, "_NET_WM_STATE") or []
            check("_NET_WM_STATE_SKIP_TASKBAR" in state, f"memo window {slot}'s _NET_WM_STATE {state} "
                  "lacks _NET_WM_STATE_SKIP_TASKBAR")
            check(icon_of(s, memo) == (width, height, pixels), f"memo window {slot} does not carry the icon")
        check_equal(s.prop_bytes(empty, "_NET_WM_NAME"), b"", "_NET_WM_NAME of an empty note's window")
        check_equal(s.prop_bytes(empty, "WM_NAME"), b"", "WM_NAME of an empty note's window")
        check_equal(app.title(named), "買い物", "title of memo window 2 (its note's first line)")

        in_taskbar = [w for w in s.root_windows("_NET_CLIENT_LIST")
                      if "_NET_WM_STATE_SKIP_TASKBAR" not in (s.prop_atoms(w, "_NET_WM_STATE") or [])]
        check_equal(in_taskbar, [main], "managed windows that the taskbar shows")
        app.close_window(empty)
        app.close_window(named)
        app.quit()


def case_killed_and_recovered(binary):
    """Typed into two notes, the program is killed (SIGKILL) once the journal
    holds the text; the next start asks, the box is answered through the
    window manager with Return (Yes), and the notes come back as unsaved
    text: the files change only when the windows close or the bar does."""
    notes = {**EMPTY_NOTES, 1: b"on disk\r\n", 2: b"second\r\n"}
    with running(binary, memos=notes) as (s, app):
        app.start()
        app.wait_for_main()
        app.click_button(1)
        s.key("ctrl+End")
        s.type_text("typed one")
        app.click_button(2)
        s.key("ctrl+End")
        s.type_text("typed two")
        wait_for(lambda: len(app.journal_entries()) == 2, "both notes' entries in the journal")
        app.process.kill()
        app.process.wait()
        check_equal(app.read_memo(1), notes[1], "Memo1.txt after the kill")
        check_equal(app.read_memo(2), notes[2], "Memo2.txt after the kill")

        app.start()
        box = app.wait_for_message_box("the question about the unsaved notes")
        check_equal(s.prop_bytes(box, "_NET_WM_NAME"), APPLICATION_TITLE.encode(), "_NET_WM_NAME of the question")
        check(any(app.title(w) == MAIN_TITLE for w in app.viewable_windows()),
              f"the bar is not up while the question is asked (mapped now: {app.describe_viewable()})")
        s.activate(box)
        s.key("Return")
        wait_for(lambda: not s.is_viewable(box), "the question to go away after Return")
        app.wait_for_main()
        check_equal(app.read_memo(1), notes[1], "Memo1.txt once restored, before its window closes")
        window = app.click_button(1)
        s.key("ctrl+End")
        s.type_text("!")
        app.close_window(window)
        check_equal(app.read_memo(1), b"on disk\r\ntyped one!", "Memo1.txt after its window closed")
        app.quit()
        check_equal(app.read_memo(2), b"second\r\ntyped two", "Memo2.txt after the exit save")
        check_equal(app.journal_entries(), [], "the journal after the program ended normally")


def case_x_server_killed(binary):
    """The X server dies while a note holds text that neither its file nor
    the journal has yet: the program saves the notes as at the end of a
    session and ends (exit status 1, as a lost display always gave), with
    nothing left in the journal."""
    with running(binary, memos={**EMPTY_NOTES, 1: b"on disk"}) as (s, app):
        app.start()
        app.wait_for_main()
        app.click_button(1)
        s.key("ctrl+End")
        s.type_text(" journaled")
        wait_for(lambda: app.journal_entries(), "the note's entry in the journal")
        s.type_text(" and not yet")
        # Long enough for the program to take the keys, far shorter than
        # the journal's half second.
        time.sleep(0.2)
        s.xvfb.kill()
        wait_for(lambda: app.process.poll() is not None, "memobar to end without its X server")
        check_equal(app.process.returncode, 1, f"memobar's exit status without its X server:\n{app.log_tail()}")
        check_equal(app.read_memo(1), b"on disk journaled and not yet", "Memo1.txt saved as the display went")
        check_equal(app.journal_entries(), [], "the journal after the notes were saved")


REQUIRED_TOOLS = ("Xvfb", "openbox", "xdotool", "wmctrl", "xprop", "xwininfo", "xdpyinfo", "xrandr", "xmodmap",
                  "localedef")

CASES = {
    "first_run": case_first_run,
    "notes": case_notes,
    "minimised": case_minimised,
    "second_start": case_second_start,
    "locale_encoding": case_locale_encoding,
    "geometry": case_geometry,
    "replaced_executable": case_replaced_executable,
    "session_end_before_the_bar": case_session_end_before_the_bar,
    "session_end_without_a_frame": case_session_end_without_a_frame,
    "system_wide_install": case_system_wide_install,
    "placement": case_placement,
    "two_monitors": case_two_monitors,
    "taskbar": case_taskbar,
    "killed_and_recovered": case_killed_and_recovered,
    "x_server_killed": case_x_server_killed,
}


def main(argv):
    if len(argv) == 2 and argv[1] == "--list":
        print("\n".join(CASES))
        return 0
    if len(argv) < 3 or any(name not in CASES for name in argv[2:]):
        print(f"usage: {argv[0]} MEMOBAR CASE... (cases: {', '.join(CASES)})", file=sys.stderr)
        return 2
    binary = os.path.abspath(argv[1])
    # Stopped from outside (a timeout), the cases still clean up after themselves.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    missing = [tool for tool in REQUIRED_TOOLS if shutil.which(tool) is None]
    if missing:
        print(f"FAIL: missing X tools {', '.join(missing)}; `make test-deps` installs them")
        return 1
    return run_cases(CASES, argv[2:], binary)

if __name__ == "__main__":
    sys.exit(main(sys.argv))
