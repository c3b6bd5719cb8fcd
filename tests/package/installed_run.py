#!/usr/bin/env python3
"""The installed program of an unpacked package, run as an unprivileged user
on a real X server with a window manager.

    installed_run.py ROOT [USER]

ROOT is the unpacked tree (ROOT/usr/bin/memobar), owned by root and left as
it is; USER (nobody by default) has a working folder and home folders of its
own. The program must start, save a note when its window closes, keep the
window's place in the per-user settings file, since the folder beside the
executable is not USER's to write, and end when the bar closes, having
written nothing into ROOT. Prints PASS or FAIL with the reason.
"""

import os
import pwd
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "e2e"))

from memobar_driver import Memobar, parse_ini  # noqa: E402
from x11session import Failure, X11Session, wait_for  # noqa: E402

TYPED = "installed\nand run"
SAVED = b"installed\r\nand run"


def check(condition, message):
    if not condition:
        raise Failure(message)


def tree_listing(root):
    return sorted(os.path.relpath(os.path.join(folder, name), root)
                  for folder, dirs, files in os.walk(root) for name in dirs + files)


def user_folders(base, user):
    """A home, configuration, cache and runtime folder owned by `user`."""
    entry = pwd.getpwnam(user)
    os.chmod(base, 0o755)
    folders = {}
    for name in ("home", "config", "cache", "runtime", "work"):
        path = os.path.join(base, name)
        os.mkdir(path, 0o700)
        os.chown(path, entry.pw_uid, entry.pw_gid)
        folders[name] = path
    return folders, entry


def run(root, user):
    program = os.path.join(root, "usr", "bin", "memobar")
    check(os.access(program, os.X_OK), f"{program} is not an executable")
    before = tree_listing(root)
    base = tempfile.mkdtemp(prefix="memobar-installed-")
    try:
        folders, entry = user_folders(base, user)
        env = {"HOME": folders["home"], "XDG_CONFIG_HOME": folders["config"],
               "XDG_CACHE_HOME": folders["cache"], "XDG_RUNTIME_DIR": folders["runtime"]}
        with X11Session() as session:
            app = Memobar(session, program, base=base, installed=True)
            try:
                # Notes that exist, empty: no missing-file messages to answer.
                for slot in range(1, 6):
                    app.write_memo(slot, b"")
                    os.chown(app.memo_path(slot), entry.pw_uid, entry.pw_gid)
                session.bind_characters(TYPED)
                app.start(env=env, user=user)
                app.wait_for_main()
                window = app.click_button(1)
                session.type_text(TYPED)
                session.close(window)
                try:
                    wait_for(lambda: not session.is_viewable(window), "the memo window to close", timeout=10)
                except Failure:
                    raise Failure(
                        f"the memo window stays open when {user} closes it: the folder beside "
                        f"{program} is not {user}'s to write, and the window's place must go to the "
                        f"per-user settings file $XDG_CONFIG_HOME/memobar/memobar.ini instead "
                        f"(windows now: {app.describe_viewable()})") from None
                check(app.read_memo(1) == SAVED, f"Memo1.txt after its window closed: {app.read_memo(1)!r}")
                app.quit()
            except Failure as error:
                raise Failure(f"{error}\n  memobar output:\n{app.log_tail()}") from None
            finally:
                app.stop()
        settings = os.path.join(folders["config"], "memobar", "memobar.ini")
        check(os.path.exists(settings), f"no per-user settings file at {settings}")
        with open(settings, "rb") as f:
            sections = parse_ini(f.read())
        check({"Form", "Form2"} <= set(sections), f"sections of {settings}: {sorted(sections)}")
        text_measures = os.path.join(folders["cache"], "memobar", "text-measures")
        check(os.path.exists(text_measures), f"no text measures kept at {text_measures}")
        after = tree_listing(root)
        check(after == before, f"the installed tree changed: {sorted(set(after) ^ set(before))}")
    finally:
        shutil.rmtree(base, ignore_errors=True)


def main(argv):
    if len(argv) not in (2, 3):
        print(f"usage: {argv[0]} ROOT [USER]", file=sys.stderr)
        return 2
    user = argv[2] if len(argv) == 3 else "nobody"
    try:
        run(os.path.abspath(argv[1]), user)
    except Failure as failure:
        print(f"FAIL installed run as {user}: {failure}")
        return 1
    print(f"PASS installed run as {user}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
