#!/usr/bin/env python3
"""The program's menus as the screen shows them.

Starts the program the README builds with an empty home on a virtual X server under a window
manager, as the first-start check does, opens menus by clicks on their titles in the menu bar
(xdotool) and reads them back from grabs of the screen. A pop-up menu is a window of its own that
a grab of the root window alone leaves black here, so the grab lays every mapped pop-up window,
grabbed by itself, over the root's grab where it stands. It proves: the menu bar shows one title
for each menu its bar lists; a click on a title pops its menu up, in one column within the
screen; and the menu's rows, read from the grab, follow its authored items and separators one
by one.

usage: MenuScreenCheck.py PROGRAM FOLDER
The grabs and the program's output are left in FOLDER (made afresh). Exits 77 when the X server,
the window manager or xdotool is missing (under CI=true that is a failure), 0 when every check
passed, 1 otherwise.
"""
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import FirstStartCheck as fs  # noqa: E402  (the X session, its input and its grabs)

failures = []


def say(line):
    print("menus: " + line, flush=True)


def fail(line):
    failures.append(line)
    say("FAILED: " + line)


def authored_menus(install):
    """Each bar's entries in order, by their command names."""
    root = ET.parse(os.path.join(install, "resources", "CommandBars.xml")).getroot()
    return {bar.get("guid"): [i.get("guidRef", "") for i in bar] for bar in root.iter("commandBarData")}


def entry_kinds(entries):
    """'s' for a separator, 'i' for an item."""
    return ["s" if e.endswith("|(-") else "i" for e in entries]


def popups(s):
    """The pop-up windows shown: mapped override-redirect windows at the top of the window tree,
    as (left, top, width, height, id)."""
    out = []
    for line in s.x(["xwininfo", "-root", "-children"]).splitlines():
        m = re.match(r"\s+(0x[0-9a-f]+) .*\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)\s*$", line)
        if not m or int(m.group(2)) < 8 or int(m.group(3)) < 8:
            continue
        info = s.x(["xwininfo", "-id", m.group(1)])
        if "Override Redirect State: yes" in info and "IsViewable" in info:
            out.append((int(m.group(6)), int(m.group(7)), int(m.group(2)), int(m.group(3)), m.group(1)))
    return out


def grab_screen(s, name=None):
    """The whole screen with the pop-up windows laid over it, and those windows."""
    screen = fs.xwd_image(dump(s))
    shown = popups(s)
    for left, top, width, height, wid in shown:
        own = fs.xwd_image(dump(s, wid))
        screen.paste(own.crop((0, 0, width, height)), (left, top))
    if name:
        s.grabs += 1
        screen.save(os.path.join(s.folder, "%02d-%s.png" % (s.grabs, name)))
    return screen, shown


def dump(s, window=None):
    """An X window dump of the root window, or of the window named."""
    args = ["xwd", "-silent"] + (["-id", window] if window else ["-root"])
    return subprocess.run(args, env=s.env, capture_output=True).stdout


def far(a, b, by):
    return sum(abs(x - y) for x, y in zip(a, b)) > by


def background(image):
    return max(image.getcolors(image.size[0] * image.size[1]))[1]


def menu_rows(menu):
    """The menu's entries read from its picture, top to bottom: 'i' for a band of text rows, 's'
    for a separator (a line across nearly the whole width), with the left edge of each band's
    text past the check-mark column."""
    width, height = menu.size
    bg = background(menu)
    px = menu.load()
    rows = []
    for y in range(height):
        if y < 3 or y >= height - 3:  # the menu's frame
            rows.append((None, None))
            continue
        marked = [x for x in range(2, width - 2) if far(px[x, y], bg, 30)]
        if len(marked) > 0.8 * (width - 4):
            rows.append(("s", None))
        elif marked:
            text = [x for x in marked if x > 24]
            rows.append(("t", min(text) if text else None))
        else:
            rows.append((None, None))
    entries, lefts = [], []
    y = 0
    while y < height:
        kind = rows[y][0]
        if kind is None:
            y += 1
            continue
        end = y
        while end < height and rows[end][0] == kind:
            end += 1
        if kind == "s" and end - y <= 3:
            entries.append("s")
        elif kind == "t" and end - y >= 5:
            entries.append("i")
            edge = [r[1] for r in rows[y:end] if r[1] is not None]
            if edge:
                lefts.append(min(edge))
        y = end
    return entries, lefts


def bar_titles(strip):
    """The menu bar's titles read from its strip: runs of text apart by more than a space."""
    bg = background(strip)
    px = strip.load()
    columns = [any(far(px[x, y], bg, 150) for y in range(strip.size[1])) for x in range(strip.size[0])]
    titles, x = [], 0
    while x < len(columns):
        if not columns[x]:
            x += 1
            continue
        start, gap = x, 0
        while x < len(columns) and gap <= 8:
            gap = 0 if columns[x] else gap + 1
            x += 1
        titles.append((start, x - gap))
    return titles


def check_window_menu(s, bars):
    menus = bars["MainLumivarMenuBar"]

    def titles_shown():
        # The window manager may frame the window after it was first seen: where it stands is
        # asked again each time.
        s.origin = s.screen_window() or s.origin
        shot, _ = grab_screen(s)
        strip = shot.crop((s.origin[0], s.origin[1], s.origin[0] + s.size[0], s.origin[1] + fs.MENU_BAR))
        titles = bar_titles(strip)
        return titles if len(titles) == len(menus) else None

    titles = fs.wait_for("the menu bar showing a title for each of its %d menus" % len(menus), titles_shown, 60)
    grab_screen(s, "menu-bar")
    say("the menu bar shows a title for each of the %d menus its bar lists" % len(menus))
    window = menus.index("MenuWindow|Window")
    left, right = titles[window]
    s.click((left + right) // 2, fs.MENU_BAR // 2)
    shown = fs.wait_for("the Window menu's pop-up", lambda: popups(s), 30)
    plain = fs.xwd_image(dump(s))
    shot, shown = grab_screen(s, "window-menu")
    mx, my, mw, mh, _ = max(shown, key=lambda p: p[2] * p[3])
    menu = shot.crop((mx, my, mx + mw, my + mh))
    alone = plain.crop((mx, my, mx + mw, my + mh))
    say("the Window menu stands at %d,%d, %d x %d; the root window's grab alone shows it %s" %
        (mx, my, mw, mh, "black" if alone.getextrema() == ((0, 0), (0, 0), (0, 0)) else "drawn"))
    screen_w, screen_h = shot.size
    if mx < 0 or my < 0 or mx + mw > screen_w or my + mh > screen_h:
        fail("the Window menu reaches past the screen")
    entries, lefts = menu_rows(menu)
    want = entry_kinds(bars["WindowMenu"])
    say("the Window menu's rows read from the screen: " + "".join(entries))
    say("its authored entries:                        " + "".join(want))
    if not entries:
        fail("the grab shows no rows in the Window menu")
    elif entries != want[:len(entries)] or (len(entries) < len(want) and my + mh < screen_h - 40):
        fail("the Window menu's rows on the screen do not follow its authored entries")
    else:
        say("the Window menu shows its %d entries in order, read from the screen" % len(entries))
    if lefts and max(lefts) - min(lefts) > 3:
        fail("the Window menu's labels do not start in one column (%d to %d)" % (min(lefts), max(lefts)))
    elif lefts:
        say("its %d labels start in one column at %d" % (len(lefts), lefts[0]))
    s.key("Escape")
    fs.wait_for("the Window menu to close", lambda: not popups(s), 30)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, folder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    missing = [t for t in ("Xvfb", "openbox", "xdotool", "xwd", "xwininfo", "xprop") if not shutil.which(t)]
    if missing:
        if os.environ.get("CI") == "true":
            say("FAILED: %s missing (dev/setup installs them); under CI a missing tool is a fault" %
                ", ".join(missing))
            return 1
        say("SKIPPED: %s missing (dev/setup installs them)" % ", ".join(missing))
        return fs.SKIP
    if not os.access(program, os.X_OK):
        say("%s is not there: build it as dev/run does" % program)
        return 1
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    s = fs.Session(program, folder)
    bars = authored_menus(s.install)
    try:
        s.start_server()
        s.start_program(1)
        s.settled((0, 0, s.size[0], s.size[1]), 60)
        # The welcome screen, if it shows, goes with Escape.
        s.key("Escape")
        s.settled((0, 0, s.size[0], s.size[1]), 30)
        check_window_menu(s, bars)
    except fs.Timeout as t:
        fail("the program never reached this state: " + str(t))
        try:
            grab_screen(s, "timed-out")
        except Exception:
            pass
    finally:
        s.stop()
    return fs.reported(say, folder, failures)


if __name__ == "__main__":
    sys.exit(main())
