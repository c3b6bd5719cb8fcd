#!/usr/bin/env python3
"""Makes docs/screenshot.png: the bar with two memo windows open.

    tools/make-screenshot.py [MEMOBAR] [OUTPUT]

MEMOBAR defaults to build/memobar, OUTPUT to docs/screenshot.png. The picture
is taken on a private Xvfb with openbox, so it looks the same on every
machine and nothing of the desktop it is made from shows; it needs what
`make test-deps` installs (Xvfb, openbox, xdotool, wmctrl, the X utilities
and ImageMagick's import).
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from memobar_driver import Memobar  # noqa: E402
from x11session import Geometry, X11Session, wait_for  # noqa: E402

NOTES = {
    1: "買い物\r\n牛乳\r\n卵\r\nパン",
    3: "会議 10時\r\n資料を印刷する",
}
# Where the windows go, by settings section: the bar on top, the two memo
# windows below it side by side.
PLACES = {"Form": (16, 16), "Form2": (16, 80), "Form4": (420, 80)}
MARGIN = 16
BACKGROUND = "#3a6ea5"


def bounding_box(geometries, margin):
    left = min(g.x for g in geometries) - margin
    top = min(g.y for g in geometries) - margin
    right = max(g.x + g.width for g in geometries) + margin
    bottom = max(g.y + g.height for g in geometries) + margin
    return Geometry(max(0, left), max(0, top), right - max(0, left), bottom - max(0, top))


def main(argv):
    binary = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(ROOT, "build", "memobar"))
    output = os.path.abspath(argv[2] if len(argv) > 2 else os.path.join(ROOT, "docs", "screenshot.png"))
    if not os.path.exists(binary):
        print(f"{binary} does not exist; build first (make build)", file=sys.stderr)
        return 1
    os.makedirs(os.path.dirname(output), exist_ok=True)
    with X11Session("1280x720x24") as session:
        session.run(["xsetroot", "-solid", BACKGROUND])
        app = Memobar(session, binary)
        try:
            for slot in range(1, 6):
                app.write_memo(slot, NOTES.get(slot, "").encode("utf-8"))
            app.write_settings("".join(f"[{name}]\nLeft={x}\nTop={y}\n" for name, (x, y) in PLACES.items()))
            app.start()
            windows = [app.wait_for_main()]
            windows += [app.click_button(slot) for slot in sorted(NOTES)]
            box = bounding_box([session.outer_geometry(w) for w in windows], MARGIN)

            # The windows paint a moment after they are mapped: taken again
            # until three pictures in a row are the same.
            first = output + ".a.png"
            second = output + ".b.png"
            same_in_a_row = [0]

            def still():
                session.screenshot(second, box)
                with open(first, "rb") as a, open(second, "rb") as b:
                    same_in_a_row[0] = same_in_a_row[0] + 1 if a.read() == b.read() else 0
                os.replace(second, first)
                return same_in_a_row[0] >= 2
            session.screenshot(first, box)
            wait_for(still, "the windows to finish painting")
            os.replace(first, output)
            for w in windows[1:]:
                app.close_window(w)
            app.quit()
        finally:
            app.stop()
            for leftover in (output + ".a.png", output + ".b.png"):
                if os.path.exists(leftover):
                    os.remove(leftover)
    print(f"wrote {output} ({box.width}x{box.height})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
