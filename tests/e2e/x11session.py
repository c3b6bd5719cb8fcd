"""A private X server with a window manager, and the X tools that read it.

X11Session starts Xvfb on a free display and openbox on it, and stops both
again, also when the code inside the `with` block fails. The methods read
windows the way the X tools show them (xprop, xwininfo, wmctrl) and drive the
pointer and the keyboard through xdotool, so that a program under test sees
nothing but ordinary input from the X server.

Python 3 standard library only; the X tools come from Debian's xvfb, openbox,
xdotool, wmctrl, x11-utils and x11-xserver-utils.
"""

import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

DEFAULT_TIMEOUT = 30.0
POLL_INTERVAL = 0.05


class Failure(Exception):
    """A check that did not hold; the message says what was expected."""


def run_cases(cases, names, binary, case_seconds=None):
    """Runs the named cases on `binary`, printing PASS or FAIL with the reason
    for each, and returns the exit status: 1 when any failed. A case may
    return a note for its PASS line. With `case_seconds`, SIGALRM stops a
    case that runs longer (the caller's handler raises in it)."""
    failed = 0
    for name in names:
        began = time.monotonic()
        if case_seconds:
            signal.alarm(case_seconds)
        try:
            note = cases[name](binary)
        except Failure as failure:
            failed += 1
            print(f"FAIL {name}: {failure}")
        except Exception:
            failed += 1
            print(f"FAIL {name}: the test itself broke:\n{traceback.format_exc()}")
        else:
            print(f"PASS {name} ({time.monotonic() - began:.1f} s{'; ' + note if note else ''})")
        finally:
            if case_seconds:
                signal.alarm(0)
        sys.stdout.flush()
    return 1 if failed else 0


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_equal(actual, expected, what):
    if actual != expected:
        raise Failure(f"{what}: expected {expected!r}, got {actual!r}")


def die_with_parent():
    # The servers must not outlive the test, also when CTest kills it on a
    # timeout: the kernel sends them SIGKILL when the driver process dies.
    PR_SET_PDEATHSIG = 1
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def wait_for(condition, what, timeout=DEFAULT_TIMEOUT):
    """Polls `condition` until it returns a true value and returns that value.

    On the deadline it fails with `what` (a text, or a function that gives
    one then) and the last value seen, so that the report says what was
    waited for and what was there instead."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = condition()
        if last:
            return last
        if time.monotonic() > deadline:
            if callable(what):
                what = what()
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what} (last seen: {last!r})")
        time.sleep(POLL_INTERVAL)


def stop_process(process, grace=5.0):
    """Ends a process that we started, politely first."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Geometry(tuple):
    """x, y, width, height in screen pixels."""

    def __new__(cls, x, y, width, height):
        return super().__new__(cls, (x, y, width, height))

    x = property(lambda self: self[0])
    y = property(lambda self: self[1])
    width = property(lambda self: self[2])
    height = property(lambda self: self[3])

    def __repr__(self):
        return f"{self.width}x{self.height}{self.x:+d}{self.y:+d}"


class X11Session:
    """Xvfb plus openbox on a display of their own.

    `screen` is Xvfb's screen size ("WxHxDEPTH"). The display number is chosen
    by Xvfb itself (-displayfd): it takes the first number whose socket and
    lock file are free, atomically, so that sessions started in parallel
    never share a display. With `window_manager` false, openbox is left out:
    windows are then mapped as they are, without a frame."""

    def __init__(self, screen="1600x900x24", window_manager=True):
        self.screen = screen
        self.window_manager = window_manager
        self.dir = None
        self.display = None
        self.xvfb = None
        self.openbox = None
        self.env = None

    # --- starting and stopping -------------------------------------------

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self._stop()
            raise
        return self

    def __exit__(self, *exc):
        self._stop()
        return False

    def _start(self):
        self.dir = tempfile.mkdtemp(prefix="memobar-e2e-")
        home = os.path.join(self.dir, "home")
        runtime = os.path.join(self.dir, "runtime")
        os.mkdir(home)
        os.mkdir(runtime, 0o700)
        read_end, write_end = os.pipe()
        # -noreset: the server keeps its state (monitors set with xrandr, key
        # bindings) when its last client goes away between two steps.
        with self._log("xvfb.log") as log:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen,
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                preexec_fn=die_with_parent)
        os.close(write_end)
        number = self._read_display_number(read_end)
        self.display = f":{number}"
        # A small, fixed environment: nothing of the desktop the tests are
        # started from (session bus, Wayland, the user's settings and
        # window manager configuration) leaks in.
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "DISPLAY": self.display,
            "XDG_RUNTIME_DIR": runtime,
            "LC_ALL": "C.UTF-8",
        }
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        wait_for(lambda: self._succeeds(["xdpyinfo"]), f"the X server on {self.display}")
        if not self.window_manager:
            return
        with self._log("openbox.log") as log:
            self.openbox = subprocess.Popen(
                ["openbox", "--sm-disable"], env=self.env, stdin=subprocess.DEVNULL,
                stdout=log, stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
        wait_for(lambda: "Openbox" in self._output(["wmctrl", "-m"]), "openbox to manage the screen")

    def _read_display_number(self, fd):
        data = b""
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        try:
            while not data.endswith(b"\n"):
                if self.xvfb.poll() is not None:
                    raise Failure(f"Xvfb exited with {self.xvfb.returncode}: {self.log_tail('xvfb.log')}")
                if time.monotonic() > deadline:
                    raise Failure("Xvfb did not report its display number")
                if not select.select([fd], [], [], POLL_INTERVAL)[0]:
                    continue
                chunk = os.read(fd, 16)
                if not chunk:
                    raise Failure(f"Xvfb closed its display pipe: {self.log_tail('xvfb.log')}")
                data += chunk
        finally:
            os.close(fd)
        return int(data.strip())

    def _stop(self):
        stop_process(self.openbox)
        stop_process(self.xvfb)
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)

    def _log(self, name):
        return open(os.path.join(self.dir, name), "wb")

    def log_tail(self, name, lines=40):
        try:
            with open(os.path.join(self.dir, name), "rb") as f:
                text = f.read().decode("utf-8", "replace")
        except OSError:
            return "(no log)"
        return "\n".join(text.splitlines()[-lines:])

    # --- running the X tools -----------------------------------------------

    def run(self, args, check=True):
        try:
            result = subprocess.run(args, env=self.env, stdin=subprocess.DEVNULL,
                                    capture_output=True, timeout=DEFAULT_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(args)} did not finish within {DEFAULT_TIMEOUT:.0f} s") from None
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(args)} failed with {result.returncode}: "
                          f"{result.stderr.decode('utf-8', 'replace').strip()}")
        return result

    def _output(self, args):
        return self.run(args, check=False).stdout.decode("utf-8", "replace")

    def _succeeds(self, args):
        return self.run(args, check=False).returncode == 0

    # --- window properties ---------------------------------------------------

    def _prop(self, window, name, fmt):
        target = ["-root"] if window == "root" else ["-id", str(window)]
        out = self._output(["xprop", *target, "-notype", "-f", name, fmt, "=$0+\n", name])
        line = out.strip()
        if not line.startswith(name + "="):
            return None  # "not found", or the window is gone
        return line[len(name) + 1:]

    def prop_bytes(self, window, name):
        """An 8-bit property's bytes exactly, b"" when empty, None when unset."""
        text = self._prop(window, name, "8x")
        if text is None:
            return None
        if text.strip() in ("", "<field not available>"):
            return b""
        return bytes(int(v, 16) for v in text.split(","))

    def prop_text(self, window, name):
        value = self.prop_bytes(window, name)
        return None if value is None else value.decode("utf-8", "replace")

    def prop_atoms(self, window, name):
        text = self._prop(window, name, "32a")
        if text is None:
            return None
        return [v.strip() for v in text.split(",") if v.strip()]

    def prop_cardinals(self, window, name):
        text = self._prop(window, name, "32c")
        if text is None:
            return None
        if text.strip() in ("", "<field not available>"):
            return []
        return [int(v) for v in text.split(",")]

    def root_windows(self, name):
        """A window-list property of the root window, such as _NET_CLIENT_LIST."""
        text = self._prop("root", name, "32x")
        if not text or text.strip() == "<field not available>":
            return []
        return [int(v, 16) for v in text.split(",")]

    def normal_hints(self, window):
        return self._output(["xprop", "-id", str(window), "WM_NORMAL_HINTS"])

    # --- windows and their geometry ----------------------------------------

    def window_info(self, window):
        """xwininfo's fields of a window, or None when it does not exist."""
        result = self.run(["xwininfo", "-id", str(window)], check=False)
        if result.returncode != 0:
            return None
        info = {}
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            key, sep, value = line.strip().partition(":")
            if sep:
                info[key.strip()] = value.strip()
        return info

    def is_viewable(self, window):
        info = self.window_info(window)
        return bool(info) and info.get("Map State") == "IsViewable"

    def client_geometry(self, window):
        info = self.window_info(window)
        if not info or "Border width" not in info:
            raise Failure(f"window {window:#x} does not exist")
        bw = int(info["Border width"])
        return Geometry(int(info["Absolute upper-left X"]) - bw, int(info["Absolute upper-left Y"]) - bw,
                        int(info["Width"]) + 2 * bw, int(info["Height"]) + 2 * bw)

    def frame_extents(self, window):
        """left, right, top, bottom of the window manager's frame."""
        extents = self.prop_cardinals(window, "_NET_FRAME_EXTENTS")
        if not extents or len(extents) != 4:
            raise Failure(f"window {window:#x} has no _NET_FRAME_EXTENTS ({extents!r})")
        return tuple(extents)

    def _frame_window(self, window):
        # The window manager reparents a client into its frame; the frame is
        # the ancestor right below the root window.
        current = window
        for _ in range(10):
            out = self._output(["xwininfo", "-children", "-id", str(current)])
            root = re.search(r"Root window id: (0x[0-9a-f]+)", out)
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)", out)
            if not root or not parent:
                raise Failure(f"cannot read the parent of window {current:#x}")
            if parent.group(1) == root.group(1):
                return current
            current = int(parent.group(1), 16)
        raise Failure(f"window {window:#x} is nested too deeply")

    def outer_geometry(self, window):
        """The window's bounds with the frame included.

        Worked out twice, from the client's position and _NET_FRAME_EXTENTS
        and from the frame window itself; the two must agree. They are read
        one after the other, so a window that moves in between is read
        again until it holds still."""
        seen = []

        def consistent():
            client = self.client_geometry(window)
            left, right, top, bottom = self.frame_extents(window)
            from_extents = Geometry(client.x - left, client.y - top,
                                    client.width + left + right, client.height + top + bottom)
            from_frame = self.client_geometry(self._frame_window(window))
            seen.append((from_frame, client, (left, right, top, bottom)))
            return from_frame if from_frame == from_extents and self.client_geometry(window) == client else None
        try:
            return wait_for(consistent, f"window {window:#x} to hold still", timeout=5)
        except Failure:
            frame, client, extents = seen[-1]
            raise Failure(f"window {window:#x}: frame window {frame!r} does not match "
                          f"client {client!r} plus _NET_FRAME_EXTENTS {extents}") from None

    def windows_of_class(self, wm_class):
        result = self.run(["xdotool", "search", "--class", f"^{re.escape(wm_class)}$"], check=False)
        return [int(v) for v in result.stdout.split()]

    def active_window(self):
        windows = self.root_windows("_NET_ACTIVE_WINDOW")
        return windows[0] if windows else None

    def focus_window(self):
        result = self.run(["xdotool", "getwindowfocus"], check=False)
        return int(result.stdout) if result.returncode == 0 else None

    def has_focus(self, window):
        """The window is the window manager's active window and holds the X
        keyboard focus, so that typed keys go to it."""
        return self.active_window() == window and self.focus_window() == window

    # --- input and window manager requests ----------------------------------

    def pointer(self):
        out = self._output(["xdotool", "getmouselocation"])
        found = re.search(r"x:(-?\d+) y:(-?\d+)", out)
        return (int(found.group(1)), int(found.group(2))) if found else None

    def click(self, x, y):
        # Not mousemove --sync: that waits for a motion, and there is none
        # when the pointer already is at the point.
        self.run(["xdotool", "mousemove", str(x), str(y)])
        wait_for(lambda: self.pointer() == (x, y), f"the pointer to reach {x},{y}")
        self.run(["xdotool", "click", "1"])

    def type_text(self, text):
        """Types `text`; a line break is the Return key and a tab the Tab key,
        which xdotool's type does not send for them."""
        for piece in re.split(r"([\n\t])", text):
            if piece == "\n":
                self.key("Return")
            elif piece == "\t":
                self.key("Tab")
            elif piece:
                self.run(["xdotool", "type", "--delay", "20", "--", piece])

    def key(self, *keys):
        self.run(["xdotool", "key", "--delay", "20", *keys])

    def close(self, window):
        """The window manager's close request, as the frame's close box sends it."""
        self.run(["wmctrl", "-i", "-c", f"{window:#x}"])

    def minimize(self, window):
        """The window manager's minimise, as the frame's menu offers it."""
        self.run(["xdotool", "windowminimize", str(window)])

    def activate(self, window):
        self.run(["wmctrl", "-i", "-a", f"{window:#x}"])

    def move_resize(self, window, x=-1, y=-1, width=-1, height=-1):
        """_NET_MOVERESIZE_WINDOW through wmctrl; -1 leaves a value as it is."""
        self.run(["wmctrl", "-i", "-r", f"{window:#x}", "-e", f"0,{x},{y},{width},{height}"])

    def resize_directly(self, window, width, height):
        """A plain ConfigureRequest for a new size, as an old client would send."""
        self.run(["xdotool", "windowsize", str(window), str(width), str(height)])

    def bind_characters(self, text):
        """Gives every non-ASCII character of `text` a key of its own.

        xdotool types a character missing from the keymap by rebinding a
        spare key just for that keystroke; a toolkit that reads the keymap
        change a moment later then sees the wrong character or none. Bound
        beforehand, the characters are typed like any other key."""
        wanted = sorted({c for c in text if ord(c) > 0x7E})
        if not wanted:
            return
        free = [int(m.group(1)) for m in re.finditer(r"^keycode\s+(\d+) =\s*$",
                                                      self._output(["xmodmap", "-pke"]), re.M)]
        if len(free) < len(wanted):
            raise Failure(f"only {len(free)} free keycodes for {len(wanted)} characters")
        args = ["xmodmap"]
        for code, char in zip(free, wanted):
            keysym = f"U{ord(char):04X}"
            args += ["-e", f"keycode {code} = {keysym} {keysym}"]
        self.run(args)

    def screenshot(self, path, geometry):
        self.run(["import", "-window", "root", "-crop",
                  f"{geometry.width}x{geometry.height}+{geometry.x}+{geometry.y}", "+repage", path])
