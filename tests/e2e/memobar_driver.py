"""Runs memobar on an X11Session and works it as a person would.

The program is copied into a folder of its own, so that its settings file
(the executable's path with ".ini") starts out absent, and it runs in another
folder, where its notes Memo1.txt ... Memo5.txt are written. An installed
program is run where it is instead, and may run as another user. Everything
it is told goes through the X server: pointer clicks on its buttons, typed
keys and the window manager's close request.
"""

import os
import pwd
import shutil
import subprocess

from x11session import Failure, die_with_parent, stop_process, wait_for

MAIN_TITLE = "メモ"
APPLICATION_TITLE = "memobar"

# The bar's design: the buttons' left edges and width in a client area 525
# pixels wide. The program scales the design to its font, so the positions
# are scaled by the client area's real width.
BUTTON_LEFTS = (0, 104, 208, 312, 416)
BUTTON_WIDTH = 105
DESIGN_CLIENT_WIDTH = 525

def parse_ini(data):
    """{section: {key: value}} of an INI text; later keys win."""
    sections = {}
    current = None
    for raw in data.decode("latin-1").splitlines():
        line = raw.strip()
        if line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line[1:-1], {})
        elif current is not None and "=" in line:
            key, _, value = line.partition("=")
            current[key.strip()] = value.strip()
    return sections


class Memobar:
    """`installed`: run `binary` where it is, in a tree that the test leaves
    as it is, rather than a copy of its own."""

    def __init__(self, session, binary, base=None, installed=False):
        self.session = session
        base = base or session.dir
        self.work_dir = os.path.join(base, "work")
        os.makedirs(self.work_dir, exist_ok=True)
        if installed:
            self.executable = binary
        else:
            bin_dir = os.path.join(base, "bin")
            os.makedirs(bin_dir, exist_ok=True)
            self.executable = os.path.join(bin_dir, "memobar")
            if not os.path.exists(self.executable):
                shutil.copy2(binary, self.executable)
        self.bin_dir = os.path.dirname(self.executable)
        self.settings_path = self.executable + ".ini"
        # Who runs the program (uid, gid), and what its environment adds:
        # None and nothing for the test's own user and the session's.
        self.user = None
        self.env = {}
        self.state_dir = os.path.join(session.dir, "state")
        self.process = None
        self.runs = 0
        self.main = None

    # --- files ---------------------------------------------------------------

    def memo_path(self, slot):
        return os.path.join(self.work_dir, f"Memo{slot}.txt")

    def write_memo(self, slot, data):
        with open(self.memo_path(slot), "wb") as f:
            f.write(data)

    def read_memo(self, slot):
        try:
            with open(self.memo_path(slot), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def write_settings(self, text):
        with open(self.settings_path, "wb") as f:
            f.write(text.encode("ascii"))

    def settings(self):
        try:
            with open(self.settings_path, "rb") as f:
                return parse_ini(f.read())
        except FileNotFoundError:
            return None

    def stored_geometry(self, section):
        """The Left, Top, Width and Height stored in a section, as ints."""
        settings = self.settings()
        if settings is None:
            raise Failure(f"no settings file at {self.settings_path}")
        values = settings.get(section)
        if values is None:
            raise Failure(f"settings file has no [{section}] section: {settings!r}")
        try:
            return tuple(int(values[k]) for k in ("Left", "Top", "Width", "Height"))
        except (KeyError, ValueError):
            raise Failure(f"[{section}] does not hold four integers: {values!r}") from None

    # --- the process -----------------------------------------------------------

    def start(self, env=None, user=None):
        """Starts the program; `env` adds to or replaces variables of the
        session's environment for this run only; `user` names the user it
        runs as, in that user's group alone."""
        if self.process is not None and self.process.poll() is None:
            raise Failure("memobar is already running")
        self.runs += 1
        # Remembered text measures and the recovery journal live with the
        # session's folder, so that a case's later runs start from what its
        # earlier runs left.
        env = {**self.session.env, "XDG_CACHE_HOME": os.path.join(self.session.dir, "cache"),
               "XDG_STATE_HOME": self.state_dir, **self.env, **(env or {})}
        # The X11 platform, as on a desktop: no platform named by the user.
        env.pop("QT_QPA_PLATFORM", None)
        self.log_path = os.path.join(self.session.dir, f"memobar-run{self.runs}.log")
        # The user of this run, else the one set for every run, else the test's.
        identity = {}
        if user is not None:
            identity = {"user": user, "group": pwd.getpwnam(user).pw_gid, "extra_groups": []}
        elif self.user is not None:
            identity = {"user": self.user[0], "group": self.user[1], "extra_groups": []}
        with open(self.log_path, "wb") as log:
            # The parent-death signal is set after the change of user, which
            # would clear it.
            self.process = subprocess.Popen(
                [self.executable], cwd=self.work_dir, env=env, stdin=subprocess.DEVNULL,
                stdout=log, stderr=subprocess.STDOUT, preexec_fn=die_with_parent, **identity)
        self.main = None
        return self

    def stop(self):
        stop_process(self.process)

    def log_tail(self, lines=40):
        try:
            with open(self.log_path, "rb") as f:
                return "\n".join(f.read().decode("utf-8", "replace").splitlines()[-lines:])
        except (OSError, AttributeError):
            return "(no log)"

    def check_running(self):
        if self.process.poll() is not None:
            raise Failure(f"memobar ended with {self.process.returncode}:\n{self.log_tail()}")

    def wait_for_exit(self):
        def ended():
            return self.process.poll() is not None
        wait_for(ended, "memobar to end")
        if self.process.returncode != 0:
            raise Failure(f"memobar ended with {self.process.returncode}:\n{self.log_tail()}")

    # --- its windows -----------------------------------------------------------

    def windows(self):
        return self.session.windows_of_class("memobar")

    def viewable_windows(self):
        return [w for w in self.windows() if self.session.is_viewable(w)]

    def title(self, window):
        return self.session.prop_text(window, "_NET_WM_NAME")

    def is_memo_window(self, window):
        types = self.session.prop_atoms(window, "_NET_WM_WINDOW_TYPE") or []
        return "_NET_WM_WINDOW_TYPE_UTILITY" in types

    def describe_viewable(self):
        return [(f"{w:#x}", self.title(w)) for w in self.viewable_windows()]

    def wait_for_main(self):
        def main_window():
            self.check_running()
            for w in self.viewable_windows():
                if self.title(w) == MAIN_TITLE and not self.is_memo_window(w):
                    return w
            return None
        self.main = wait_for(main_window, f'the main window "{MAIN_TITLE}" to be mapped')
        return self.main

    def journal_entries(self):
        """The names of the recovery journal's entries, temporary files and
        the discarded/ folder left out."""
        folder = os.path.join(self.state_dir, "memobar")
        try:
            names = os.listdir(folder)
        except FileNotFoundError:
            return []
        return sorted(n for n in names if not n.startswith(".") and n != "discarded")

    def button_point(self, slot):
        client = self.session.client_geometry(self.main)
        scale = client.width / DESIGN_CLIENT_WIDTH
        x = client.x + round((BUTTON_LEFTS[slot - 1] + BUTTON_WIDTH / 2) * scale)
        y = client.y + client.height // 2
        return x, y

    def click_button(self, slot):
        """Clicks the button of a slot whose memo window is hidden and
        returns the memo window, once it is mapped and has the focus."""
        before = set(self.viewable_windows())
        self.session.click(*self.button_point(slot))
        return self.wait_for_new_memo_window(before, slot)

    def wait_for_new_memo_window(self, before, slot):
        """The memo window of button `slot`: one that is not in `before` and
        is mapped with the focus."""
        def shown():
            self.check_running()
            for w in self.viewable_windows():
                if w not in before and self.is_memo_window(w) and self.session.has_focus(w):
                    return w
            return None
        return wait_for(shown, lambda: f"the memo window of button {slot} to be shown with the focus "
                        f"(mapped now: {self.describe_viewable()})")

    def wait_for_message_box(self, what):
        """A message box of the program, once it is mapped with the focus."""
        def message_box():
            self.check_running()
            for w in self.viewable_windows():
                types = self.session.prop_atoms(w, "_NET_WM_WINDOW_TYPE") or []
                if "_NET_WM_WINDOW_TYPE_DIALOG" in types and self.session.has_focus(w):
                    return w
            return None
        return wait_for(message_box, lambda: f"{what} with the focus (mapped now: {self.describe_viewable()})")

    def close_window(self, window):
        """Closes a memo window through the window manager and waits until it is hidden."""
        self.session.close(window)
        wait_for(lambda: not self.session.is_viewable(window), f"window {window:#x} to be hidden")

    def close_window_answering(self, window):
        """Closes a memo window as close_window does, pressing Enter on every
        message box its close puts up (a conflict copy's notice), and returns
        how many there were."""
        self.session.close(window)
        boxes = []

        def hidden():
            self.check_running()
            if not self.session.is_viewable(window):
                return True
            for w in self.viewable_windows():
                types = self.session.prop_atoms(w, "_NET_WM_WINDOW_TYPE") or []
                if "_NET_WM_WINDOW_TYPE_DIALOG" in types and self.session.has_focus(w) and w not in boxes:
                    boxes.append(w)
                    self.session.key("Return")
            return False
        wait_for(hidden, f"window {window:#x} to be hidden")
        return len(boxes)

    def quit(self):
        """Closes the main window through the window manager; the program must end."""
        self.session.close(self.main)
        self.wait_for_exit()


class SystemWideMemobar(Memobar):
    """memobar as a system-wide install leaves it: its folder closed to the
    user who runs it, who has a home of their own.

    Run as root, the folder is root's and the program runs as nobody, in a
    working folder and with a home and a runtime folder that nobody owns.
    Run as anyone else, the folder is closed to writes (mode 0555) and the
    program runs as the test's user. Either way the settings it writes are
    in the user's own copy, ~/.config/memobar/memobar.ini, which
    `settings_path` names; the executable's folder must stay as it was."""

    def __init__(self, session, binary):
        # The user must reach the folders inside the session's own.
        os.chmod(session.dir, 0o711)
        base = os.path.join(session.dir, "system")
        os.mkdir(base, 0o755)
        super().__init__(session, binary, base)
        home = os.path.join(base, "home")
        runtime = os.path.join(base, "runtime")
        os.mkdir(home, 0o700)
        os.mkdir(runtime, 0o700)
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            self.user = (nobody.pw_uid, nobody.pw_gid)
            for folder in (self.work_dir, home, runtime):
                os.chown(folder, *self.user)
        else:
            os.chmod(self.bin_dir, 0o555)
        self.env = {"HOME": home, "XDG_RUNTIME_DIR": runtime, "XDG_CACHE_HOME": os.path.join(home, ".cache")}
        self.user_config = os.path.join(home, ".config", "memobar")
        self.settings_path = os.path.join(self.user_config, "memobar.ini")

    def write_memo(self, slot, data):
        super().write_memo(slot, data)
        if self.user is not None:
            os.chown(self.memo_path(slot), *self.user)

    def stop(self):
        super().stop()
        # Open again, so that the session's folder can be removed.
        os.chmod(self.bin_dir, 0o755)
