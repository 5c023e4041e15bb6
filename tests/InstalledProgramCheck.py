#!/usr/bin/env python3
"""The program installed as a Linux program, as a painter starts it from the desktop.

Installs the program the README builds (build/release) into a prefix of its own, checks its
desktop entry and the native document's type as the desktop reads them, then starts the
installed program from there with an empty home on a virtual X server under a window manager,
paints a stroke, saves it, hands a picture and a missing file to the running program through a
second start, and quits. Nothing under the prefix may change, and everything the program wrote
must be under the home's folders.

usage: InstalledProgramCheck.py BUILD FOLDER
Exits 77 when the X server, the window manager, xdotool or xclip is missing, 0 when every check passed,
1 otherwise.
"""
import os
import re
import shutil
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import FirstStartCheck  # noqa: E402
from FirstStartCheck import SCREEN, Session, Timeout, failures, find_canvas, wait_for  # noqa: E402

try:
    from PIL import Image, ImageChops
except ImportError:
    print("installed program: python3-pil is missing")
    sys.exit(1)

SKIP = 77


def say(line):
    print("installed program: " + line, flush=True)


def fail(line):
    failures.append(line)
    say("FAILED: " + line)


# The session's own notes go under this check's name.
FirstStartCheck.say = say
FirstStartCheck.fail = fail
DOCUMENT_TYPE = "application/x-lumivar-document"
HANDED = (200, 60, 40)


def manifest(folder):
    """Every path under the folder with its kind, size, mode and time of change."""
    rows = []
    for top, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(top, name)
            st = os.lstat(path)
            rows.append((os.path.relpath(path, folder), stat.S_IFMT(st.st_mode), st.st_size,
                         stat.S_IMODE(st.st_mode), st.st_mtime_ns))
    return sorted(rows)


def run(args, env=None, **kw):
    return subprocess.run(args, env=env, capture_output=True, text=True, **kw)


def check_desktop_files(prefix, home):
    share = os.path.join(prefix, "share")
    entry = os.path.join(share, "applications", "lumivar.desktop")
    if shutil.which("desktop-file-validate"):
        r = run(["desktop-file-validate", entry])
        say("desktop-file-validate: %s" % ((r.stdout + r.stderr).strip() or "no complaint"))
        if r.returncode != 0 or (r.stdout + r.stderr).strip():
            fail("the desktop entry does not validate: " + r.stdout + r.stderr)
    else:
        fail("desktop-file-validate is missing: run dev/setup")
    for size in (16, 32, 48, 256):
        icon = os.path.join(share, "icons", "hicolor", "%dx%d" % (size, size), "apps", "lumivar.png")
        if not os.path.exists(icon) or Image.open(icon).size != (size, size):
            fail("no %d-pixel icon in the hicolor theme" % size)
    # The desktop's databases of types and entries are made over the prefix's folders alone, as a
    # package's installation makes them; the queries then read them as a file manager would.
    env = dict(os.environ, XDG_DATA_DIRS=share, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), HOME=home)
    env.pop("XDG_CURRENT_DESKTOP", None)
    env.pop("DESKTOP_SESSION", None)
    for tool, folder in (("update-mime-database", "mime"), ("update-desktop-database", "applications")):
        if not shutil.which(tool):
            fail("%s is missing: run dev/setup" % tool)
            return
        r = run([tool, os.path.join(share, folder)], env)
        if r.returncode != 0:
            fail("%s failed: %s" % (tool, r.stderr))
    os.makedirs(home, exist_ok=True)
    globs = open(os.path.join(share, "mime", "globs2")).read()
    named = re.search(r"^\d+:%s:\*\.rif$" % re.escape(DOCUMENT_TYPE), globs, re.M)
    say("the type database names *.rif %s" % (DOCUMENT_TYPE if named else "nothing"))
    if not named:
        fail("the installed type does not name a native document")
    for t in (DOCUMENT_TYPE, "image/png"):
        default = run(["xdg-mime", "query", "default", t], env).stdout.strip()
        say("xdg-mime opens %s with %s" % (t, default or "nothing"))
        if default != "lumivar.desktop":
            fail("the desktop does not open %s with the program's entry (%r)" % (t, default))


def window_named(s, pattern):
    return re.search(pattern, s.x(["xwininfo", "-root", "-tree"]))


def paint_and_save(s, desk):
    s.key("Escape")  # the welcome screen
    before = s.grab()
    s.key("ctrl+n")
    wait_for("the New Image dialog", lambda: ImageChops.difference(before, s.grab()).getbbox(), 30)
    shot = s.settled((0, 0, SCREEN[0], SCREEN[1]), 10)
    s.key("Return")
    box = wait_for("the new document's window",
                   lambda: ImageChops.difference(shot, s.grab()).getbbox() and find_canvas(s.grab(), desk), 30)
    left, top, right, bottom = box
    y = (top + bottom) // 2
    blank = s.settled(box)
    s.drag([(left + 60 + i * 20, y + (i % 3) * 6) for i in range(12)])
    painted = wait_for("the stroke on the screen",
                       lambda: ImageChops.difference(blank, s.grab().crop(box)).getbbox(), 20)
    say("the stroke painted %s of the canvas" % (painted,))
    s.grab("painted")
    s.key("ctrl+s")
    wait_for("the Save dialog", lambda: window_named(s, r'"Save Image As"'), 30)
    time.sleep(0.3)
    s.x(["xdotool", "type", "painted"], True)
    s.key("Return")
    saved = os.path.join(s.home, "painted.rif")
    wait_for("the saved document", lambda: os.path.exists(saved) and os.path.getsize(saved) > 0, 60)
    say("saved %s (%d bytes)" % (saved, os.path.getsize(saved)))


def red_area(s):
    """How many pixels of the screen show the handed picture's colour."""
    g = s.grab()
    return sum(1 for x in range(0, g.size[0], 4) for y in range(0, g.size[1], 4)
               if g.getpixel((x, y)) == HANDED)


def alert_text(s):
    """The text of the alert in front, as Copy puts it on the clipboard (empty when none came)."""
    s.key("ctrl+c")
    deadline = time.time() + 10
    while time.time() < deadline:
        r = subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=s.env, capture_output=True,
                           text=True, timeout=10)
        if r.returncode == 0 and r.stdout.strip():
            return r.stdout
        time.sleep(0.2)
    return ""


def hand_over(s, prefix):
    picture = os.path.join(s.folder, "handed.png")
    Image.new("RGB", (320, 240), HANDED).save(picture)
    missing = os.path.join(s.folder, "no-such-picture.png")
    before = s.grab()
    # A second start that finds no program to hand its files to runs as a program of its own:
    # it is stopped, and the check says so, rather than waiting on it.
    try:
        second = subprocess.run([os.path.join(prefix, "bin", "Lumivar"), picture, missing],
                                env=s.app_env, capture_output=True, text=True, timeout=60, cwd=s.folder)
    except subprocess.TimeoutExpired:
        fail("the second start found no running program to hand its files to and ran on itself")
        return
    say("a second start with two files ended with %d" % second.returncode)
    if second.returncode != 0:
        fail("the second start did not hand its files over: %s" % second.stderr)
        return
    # The alert naming the missing file comes up over the picture's new window: its text, which
    # Copy puts on the clipboard, names the file; Return closes it.
    wait_for("an alert", lambda: ImageChops.difference(before, s.grab()).getbbox(), 60)
    alert = s.settled((0, 0, SCREEN[0], SCREEN[1]), 10)
    s.grab("missing-file-alert")
    said = alert_text(s)
    say("the alert says %r" % said)
    if os.path.basename(missing) not in said:
        fail("the alert does not name the missing file %s: %r" % (os.path.basename(missing), said))
    s.key("Return")
    wait_for("the alert to close", lambda: ImageChops.difference(alert, s.grab()).getbbox(), 20)
    # The picture's window at 100 %: about 320 x 240 pixels of its colour, a sixteenth sampled.
    wait_for("the handed picture's window", lambda: red_area(s) > 320 * 240 // 16 * 0.8, 60)
    shown = red_area(s)
    say("the running program opened the picture handed to it (%d samples of its colour)" % shown)
    s.grab("handed-over")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    build, folder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    missing = [t for t in ("Xvfb", "openbox", "xdotool", "xclip") if not shutil.which(t)]
    if missing:
        if os.environ.get("CI") == "true":
            print("installed program: FAILED: %s missing (dev/setup installs them); under CI a missing tool is a fault"
                  % ", ".join(missing))
            return 1
        print("installed program: SKIPPED: %s missing (dev/setup installs them)" % ", ".join(missing))
        return SKIP
    if not os.access(os.path.join(build, "Lumivar"), os.X_OK):
        print("installed program: %s/Lumivar is not there: build it as dev/run does" % build)
        return 1
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    prefix = os.path.join(folder, "prefix")
    r = run(["cmake", "--install", build, "--prefix", prefix])
    if r.returncode != 0:
        print("installed program: the install failed: " + r.stdout + r.stderr)
        return 1
    # The installed program holds none of the checks' or the tests' code.
    r = run(["cmake", "-DPROGRAM=" + os.path.join(prefix, "bin", "Lumivar"), "-P",
             os.path.join(os.path.dirname(os.path.abspath(__file__)), "NoChecksInProgram.cmake")])
    say("the installed program's symbols: " + (r.stdout + r.stderr).strip().splitlines()[-1]
        if (r.stdout + r.stderr).strip() else "nm said nothing")
    if r.returncode != 0:
        fail("the installed program carries the checks' or the tests' code: " + r.stdout + r.stderr)
    # The desktop's databases are made as a package's installation makes them, before the prefix
    # is made read-only.
    check_desktop_files(prefix, os.path.join(folder, "desktop-home"))
    for top, dirs, files in os.walk(prefix):
        for name in dirs + files:
            path = os.path.join(top, name)
            os.chmod(path, os.lstat(path).st_mode & ~0o222)
    os.chmod(prefix, 0o555)
    before = manifest(prefix)
    say("installed %d files and folders under %s, made read-only" % (len(before), prefix))
    s = Session(os.path.join(prefix, "bin", "Lumivar"), folder)
    os.makedirs(s.home)
    try:
        s.start_server()
        s.start_program(1)
        s.app_env = dict(s.env, HOME=s.home, XDG_DATA_HOME=os.path.join(s.home, "data"),
                         XDG_CONFIG_HOME=os.path.join(s.home, "config"),
                         XDG_STATE_HOME=os.path.join(s.home, "state"),
                         XDG_CACHE_HOME=os.path.join(s.home, "cache"),
                         XDG_RUNTIME_DIR=s.runtime)
        shot = s.settled((0, 0, SCREEN[0], SCREEN[1]), 30)
        desk = shot.getpixel((200, shot.size[1] - 40))
        paint_and_save(s, desk)
        hand_over(s, prefix)
        s.quit_program()
        say("the program quit")
    except Timeout as t:
        fail("the program never reached this state: " + str(t))
        try:
            s.grab("timed-out")
        except Exception:
            pass
    finally:
        s.stop()
    after = manifest(prefix)
    changed = sorted(set(before) ^ set(after))
    if changed:
        fail("the program changed its installation: %s" % ", ".join(sorted({c[0] for c in changed})[:10]))
    else:
        say("nothing under the prefix changed")
    for top, dirs, files in os.walk(prefix):
        os.chmod(top, 0o755)
    return FirstStartCheck.reported(say, folder, failures)


if __name__ == "__main__":
    sys.exit(main())
