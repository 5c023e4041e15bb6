#!/usr/bin/env python3
"""The shipped program's first start, as a painter meets it.

Starts the program the README builds (build/release/Lumivar) with an empty home on a virtual X
server under a window manager with a title bar, drives it from outside through the X server as a
painter's mouse and keys arrive (xdotool) and reads the screen back with grabs. It proves:
every plug-in module is loaded and none is noted as left out; the brush selector bar shows the
open library's category and variant, before and after a restart; the brush drawer's handle shows
its arrow and help, and a click and a pull on it open the drawer, as do clicks on the closed
strip's recent brushes and just under them; the drawer lists every shipped
category; New Image shows its labels, units and paper swatch where its layout puts them; a new
document window opens beside the drawer's handle; one stroke of every shipped variant, on paper
no palette covers, paints where and what it should (a variant that lays the main colour, a grey,
changes pixels and lays no coloured ones); on one more document, after a Wet Diffuse stroke, an
airbrush, Digital Wet Diffuse (refused there with an alert) and the airbrush again, then every
category in turn, so that what one medium leaves for the next shows, and at their end every lane
they painted still shows its paint; every blender dragged down across a band of paint moves the
paint and wipes no paper through it; and nothing lies cut off at the screen's bottom edge.

usage: FirstStartCheck.py PROGRAM FOLDER
The grabs and the program's output are left in FOLDER (made afresh). Exits 77 when the X server,
the window manager or xdotool is missing, 0 when every check passed, 1 otherwise.
"""
import math
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

try:
    from PIL import Image, ImageChops, ImageDraw
except ImportError:  # the setup installs it; without it nothing can be read
    print("first start: python3-pil is missing")
    sys.exit(1)

SKIP = 77
MENU_BAR = 22  # the screen window's menu-bar strip
DRAWER_GREY = (240, 240, 240)
# The main colour of a first start (the colour palette shows 42, 42, 42).
MAIN = (42, 42, 42)
SCREEN = (1600, 1000)

failures = []
notes = []


def say(line):
    print("first start: " + line, flush=True)


def fail(line):
    failures.append(line)
    say("FAILED: " + line)


def reported(say, folder, failures):
    """A check's last lines (said through its own say): where its grabs are, then every failure
    or the pass; its exit status."""
    say("grabs and output in " + folder)
    if failures:
        say("%d checks failed:" % len(failures))
        for f in failures:
            print("  " + f)
        return 1
    say("every check passed")
    return 0


class Timeout(Exception):
    pass


def wait_for(what, predicate, limit=60.0, pause=0.1):
    """Polls until predicate() gives a true value, which is returned; a state the program never
    reaches is a failure after limit seconds (a generous bound for a loaded machine)."""
    end = time.monotonic() + limit
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise Timeout(what)
        time.sleep(pause)


class Session:
    def __init__(self, program, folder):
        self.program = program
        self.folder = folder
        self.install = os.path.dirname(program)
        self.home = os.path.join(folder, "home")
        self.procs = []
        self.display = None
        self.app = None
        self.grabs = 0
        # The program's runtime folder, where its hand-over socket lies: a short one under the
        # temporary folder (a checkout's deep folder leaves no room in a socket address, and the
        # socket would go to the temporary folder itself), removed with what a killed run left.
        self.runtime = tempfile.mkdtemp(prefix="lumivar-run-")
        self.origin = None
        self.size = SCREEN

    # ---- the X server, the window manager and the program

    def start_server(self):
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                 "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
                                pass_fds=(write,), stdout=subprocess.DEVNULL,
                                stderr=open(os.path.join(self.folder, "xvfb.log"), "w"))
        os.close(write)
        self.procs.append(xvfb)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise RuntimeError("the X server did not start")
            number += chunk
        os.close(read)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("QT_QPA_PLATFORM", None)
        wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=open(os.path.join(self.folder, "openbox.log"), "w"))
        self.procs.append(wm)
        wait_for("the window manager", lambda: "window id" in self.x(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]), 30)
        say("X server %s with openbox" % self.display)

    def x(self, args, check=False):
        r = subprocess.run(args, env=self.env, capture_output=True, text=True)
        if check and r.returncode != 0:
            raise RuntimeError(" ".join(args) + ": " + r.stderr)
        return r.stdout

    def start_program(self, run):
        env = dict(self.env, HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, "data"),
                   XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_STATE_HOME=os.path.join(self.home, "state"),
                   XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                   XDG_RUNTIME_DIR=self.runtime)
        self.log_path = os.path.join(self.folder, "program-%d.log" % run)
        self.app = subprocess.Popen([self.program], env=env, stdout=open(self.log_path, "w"),
                                    stderr=subprocess.STDOUT, cwd=self.folder)
        self.origin = wait_for("the program's window", self.screen_window, 120)
        say("run %d: the program's window stands at %s, below the title bar" % (run, self.origin))

    def screen_window(self):
        """The origin of the program's screen window (the largest window named Lumivar)."""
        best = None
        for line in self.x(["xwininfo", "-root", "-tree"]).splitlines():
            m = re.search(r'"Lumivar": \("Lumivar" "Lumivar"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)', line)
            if m:
                w, h, x, y = map(int, m.groups())
                if w > 800 and h > 600 and (not best or w * h > best[0]):
                    best = (w * h, x, y, w, h)
        if not best:
            return None
        # Below the title bar the window is shorter than the X screen.
        self.size = (best[3], best[4])
        return (best[1], best[2])

    def quit_program(self):
        self.key("ctrl+q")
        try:
            self.app.wait(60)
        except subprocess.TimeoutExpired:
            fail("Quit did not end the program")
            self.app.kill()
            self.app.wait()

    def stop(self):
        for p in [self.app] + self.procs[::-1]:
            if p and p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)

    # ---- input and grabs, in the program's own coordinates (its screen window's)

    def at(self, h, v):
        return (self.origin[0] + int(h), self.origin[1] + int(v))

    def click(self, h, v):
        x, y = self.at(h, v)
        # A click within 4 pixels of the last one and half a second after it would be its
        # second click (the program's double-click time is 30 ticks).
        last = getattr(self, "last_click", None)
        if last and abs(last[0] - x) <= 4 and abs(last[1] - y) <= 4:
            time.sleep(max(0.0, 0.6 - (time.monotonic() - last[2])))
        self.x(["xdotool", "mousemove", str(x), str(y), "click", "1"], True)
        self.last_click = (x, y, time.monotonic())

    def move(self, h, v):
        x, y = self.at(h, v)
        self.x(["xdotool", "mousemove", str(x), str(y)], True)

    def drag(self, points, step_pause=0.02):
        args = ["xdotool"]
        x, y = self.at(*points[0])
        args += ["mousemove", str(x), str(y), "mousedown", "1"]
        for p in points[1:]:
            x, y = self.at(*p)
            args += ["sleep", str(step_pause), "mousemove", str(x), str(y)]
        args += ["sleep", str(step_pause), "mouseup", "1"]
        self.x(args, True)

    def key(self, keys):
        self.x(["xdotool", "key", keys], True)

    def grab(self, name=None):
        data = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True).stdout
        image = xwd_image(data)
        # In the program's coordinates.
        image = image.crop((self.origin[0], self.origin[1], self.origin[0] + self.size[0],
                            self.origin[1] + self.size[1])) if self.origin else image
        if name:
            self.grabs += 1
            image.save(os.path.join(self.folder, "%02d-%s.png" % (self.grabs, name)))
        return image

    def settled(self, box, limit=20.0):
        """A grab of box once two grabs a little apart show it alike."""
        last = self.grab().crop(box)
        end = time.monotonic() + limit
        while time.monotonic() < end:
            time.sleep(0.15)
            now = self.grab().crop(box)
            if ImageChops.difference(last, now).getbbox() is None:
                return now
            last = now
        return last


def xwd_image(data):
    """The picture of an X window dump: a 24-bit screen's pixels (three or four bytes each, blue
    first) read straight, any other kind through the converter."""
    header = struct.unpack(">25I", data[:100]) if len(data) >= 100 else None
    if header and header[3] == 24 and header[7] == 0 and header[11] in (24, 32) and header[14:17] == \
            (0xFF0000, 0xFF00, 0xFF):
        size, width, height, line, colours = header[0], header[4], header[5], header[12], header[19]
        start = size + 12 * colours
        if len(data) >= start + line * height:
            return Image.frombytes("RGB", (width, height), data[start:start + line * height], "raw",
                                   "BGR" if header[11] == 24 else "BGRX", line)
    from io import BytesIO
    converted = subprocess.run(["convert", "xwd:-", "ppm:-"], input=data, capture_output=True).stdout
    return Image.open(BytesIO(converted)).convert("RGB")


# ---- what the program's folder holds

def read_layout(install):
    root = ET.parse(os.path.join(install, "resources", "Interface", "Drawer.xml")).getroot()
    d = root.find("drawer")
    button = d.find("button")
    lst = d.find("brushlist")
    n = lambda e, k, v=0: int(e.get(k, v))
    return {
        "x": n(d, "x"), "y": n(d, "y"), "open": n(d, "width"), "closed": n(d, "closed-width", 51),
        "height": n(d, "height"),
        "button": (n(button, "y"), n(button, "height"), n(button, "width"), n(button, "pad-right")),
        "list": (n(lst, "y"), n(lst, "width"), n(lst, "pad-right"), n(lst, "cell-height", 36)),
        "tabs": (n(d.find("tabs"), "y"), n(d.find("tabs"), "width"), n(d.find("tabs"), "pad-right")),
    }


def read_library(install):
    """The shipped categories, their icons and their variants in the order the lists show them."""
    folder = os.path.join(install, "resources", "brushes", "Lumivar Brushes")
    library = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not os.path.isdir(path) or not os.path.exists(path + ".jpg"):
            continue
        variants = []
        for f in sorted(os.listdir(path)):
            if f.endswith(".xml") and not f.startswith("c_"):
                text = open(os.path.join(path, f), encoding="utf-8", errors="replace").read()
                get = lambda key: (re.search(r'\s%s="([^"]*)"' % key, text) or [None, ""])[1]
                variants.append({"name": f[:-4], "pen": get("pen-type"), "stroke": get("stroke-type"),
                                 "source": get("brush-source") or "Color",
                                 "depth": "DrawDepth" in get("z-drawing-mask"),
                                 "radius": float(get("radius") or 10)})
        library[name] = {"icon": Image.open(path + ".jpg").convert("RGB"), "variants": variants}
    return library


def family(category, variant):
    """How a variant's stroke is judged: colour brushes lay the main colour along the stroke;
    the image hose lays its nozzle's pictures; the others work on paint already there."""
    pen = variant["pen"]
    if variant["stroke"] == "ImageHose":
        return "hose"
    # A cloner lays whatever its source shows (the image hose's pictures among it).
    if category == "Cloners" or "Clone" in pen:
        return "clones"
    # A pattern or gradient source lays its own colours.
    if variant.get("source", "Color") != "Color":
        return "source"
    if category in ("Blenders", "Cloners", "Palette Knives", "Masking") or "Drop" in pen or \
            "Clone" in pen or "Frisket" in pen or "Mask" in pen or pen == "Linoleum" or "Colorize" in pen:
        return "moves"
    if pen in ("Eraser", "RemoveDensity", "DigitalWetRemoveDensity", "WetRemoveDensity"):
        return "lifts"
    if pen == "IncreaseDensity":
        return "darkens"
    return "colour"


def near(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def icon_difference(image, box, icon):
    crop = image.crop(box)
    diff = ImageChops.difference(crop, icon).convert("L")
    hist = diff.histogram()
    return sum(i * c for i, c in enumerate(hist)) / float(icon.size[0] * icon.size[1])


def best_icon(image, around, library, candidates=None):
    """The category whose icon the screen shows nearest the point (searched a few pixels round)."""
    best = (1e9, None)
    for name in candidates or library:
        icon = library[name]["icon"]
        for dy in range(-6, 7):
            for dx in range(-4, 5):
                left, top = around[0] - 15 + dx, around[1] - 15 + dy
                d = icon_difference(image, (left, top, left + 30, top + 30), icon)
                if d < best[0]:
                    best = (d, name)
    return best


def residual(p, main):
    """How far a colour lies from the line from white paper through the main colour."""
    w = (255, 255, 255)
    d = [m - wc for m, wc in zip(main, w)]
    length2 = sum(c * c for c in d) or 1
    # Paint built up past the main colour (subtractive, dense) goes on along the same line.
    t = max(0.0, sum((pc - wc) * dc for pc, wc, dc in zip(p, w, d)) / length2)
    q = [wc + t * dc for wc, dc in zip(w, d)]
    return math.sqrt(sum((pc - qc) ** 2 for pc, qc in zip(p, q)))


def judge(name, kind, radius, before, after, path, canvas_size, paper=None, leave_out=(), moving=(),
          colours=()):
    """Compares a stroke's document grabs, where the paper shows (255 in paper: a palette over the
    window is no part of the stroke's); the boxes left out hold earlier strokes, whose wet paint
    may go on moving; the moving boxes, earlier wet strokes' rows away from this one's, are not
    looked at for its colours either; in the colour boxes earlier strokes laid colours of their
    own (a hose's, a cloner's), which wet paint may carry. The failures said, what was seen given
    back."""
    reach = max(radius, 2.0) + 8
    far = 2.5 * max(radius, 2.0) + 30
    diff = ImageChops.difference(before, after).convert("L").point(lambda v: 255 if v > 24 else 0)
    if paper:
        diff = ImageChops.multiply(diff, paper)
    on_paper = paper.load() if paper else None
    changed = diff.histogram()[255]
    # Far from the stroke's line: a band round it is left out.
    outside = diff.copy()
    ys = [p[1] for p in path]
    xs = [p[0] for p in path]
    outside.paste(0, (int(min(xs) - far), int(min(ys) - far), int(max(xs) + far), int(max(ys) + far)))
    for box in leave_out:
        outside.paste(0, box)
    stray = outside.histogram()[255]
    # Along the stroke: each sample point with a change within reach.
    pa, pb = before.load(), after.load()
    w, h = canvas_size
    hits = 0
    samples = 0
    for i in range(len(path)):
        for t in (0.0, 0.5):
            if i + 1 >= len(path) and t:
                continue
            x = path[i][0] + (path[i + 1][0] - path[i][0]) * t if t else path[i][0]
            y = path[i][1] + (path[i + 1][1] - path[i][1]) * t if t else path[i][1]
            samples += 1
            found = False
            r = int(reach)
            for yy in range(max(0, int(y) - r), min(h, int(y) + r + 1), 2):
                for xx in range(max(0, int(x) - r), min(w, int(x) + r + 1), 2):
                    if max(abs(a - b) for a, b in zip(pa[xx, yy], pb[xx, yy])) > 24:
                        found = True
                        break
                if found:
                    break
            hits += found
    along = hits / float(samples or 1)
    # The colours laid: strongly changed pixels near the stroke.
    off, count, lighter, darker = 0, 0, 0, 0
    top, bottom = int(max(0, min(ys) - far)), int(min(h, max(ys) + far))
    for yy in range(top, bottom, 2):
        for xx in range(int(max(0, min(xs) - far)), int(min(w, max(xs) + far)), 2):
            a, b = pa[xx, yy], pb[xx, yy]
            if max(abs(u - v) for u, v in zip(a, b)) <= 40 or (on_paper and not on_paper[xx, yy]):
                continue
            if any(x0 <= xx < x1 and y0 <= yy < y1 for x0, y0, x1, y1 in moving):
                continue
            count += 1
            if sum(b) > sum(a):
                lighter += 1
            else:
                darker += 1
            if residual(b, MAIN) > 70:
                off += 1
    # Painted from a grey, every changed pixel is a grey: one whose channels lie far apart is a
    # colour no stroke of the main colour can lay (one medium reading another's data, say).
    r, g, b = after.split()
    spread = ImageChops.subtract(ImageChops.lighter(ImageChops.lighter(r, g), b),
                                 ImageChops.darker(ImageChops.darker(r, g), b))
    spread = spread.point(lambda v: 255 if v > 30 else 0)
    for box in colours:
        spread.paste(0, box)
    coloured = ImageChops.multiply(diff, spread).histogram()[255]
    seen = "changed %d px, %d%% of the stroke's points painted, %d px far outside, %d of %d strong " \
           "changes off the main colour's line, %d lighter, %d darker, %d coloured" % (
               changed, round(100 * along), stray, off, count, lighter, darker, coloured)
    wrong = []
    if kind == "colour" and changed == 0:
        wrong.append("changes no pixel where it should paint")
    if kind == "colour" and coloured * 100 > changed:
        wrong.append("lays coloured pixels from a grey (a channel spread above 30)")
    if stray > max(40, changed // 50):
        wrong.append("paints far outside its size")
    if kind in ("colour", "hose") and along < 0.6:
        wrong.append("does not paint along the stroke")
    if kind in ("colour", "lifts", "darkens", "moves") and count and off > max(10, count // 10):
        wrong.append("lays colours that are not the main colour's or the paper's")
    if kind == "lifts" and count and darker > max(10, count // 5):
        wrong.append("darkens what it should lift")
    if kind == "darkens" and count and lighter > max(10, count // 5):
        wrong.append("lightens what it should darken")
    return wrong, seen


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, folder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    missing = [t for t in ("Xvfb", "openbox", "xdotool") if not shutil.which(t)]
    if missing:
        if os.environ.get("CI") == "true":
            print("first start: FAILED: %s missing (dev/setup installs them); under CI a missing tool is a fault"
                  % ", ".join(missing))
            return 1
        print("first start: SKIPPED: %s missing (dev/setup installs them)" % ", ".join(missing))
        return SKIP
    for tool in ("xwd", "convert", "xwininfo", "xprop"):
        if not shutil.which(tool):
            print("first start: %s is missing: run dev/setup" % tool)
            return 1
    if not os.access(program, os.X_OK):
        print("first start: %s is not there: build it as dev/run does "
              "(-DCMAKE_BUILD_TYPE=Release -DLUMIVAR_TESTS=OFF -DLUMIVAR_BENCH=OFF)" % program)
        return 1
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    s = Session(program, folder)
    try:
        s.start_server()
        run_checks(s)
    except Timeout as t:
        fail("the program never reached this state: " + str(t))
        try:
            s.grab("timed-out")
        except Exception:
            pass
    finally:
        s.stop()
    return reported(say, folder, failures)


def run_checks(s):
    layout = read_layout(s.install)
    library = read_library(s.install)
    modules = [l.strip() for l in open(os.path.join(s.install, "plugins", "load-order.txt"))
               if l.strip() and not l.startswith("#")]
    log = os.path.join(s.home, "state", "Lumivar", "alert_log.txt")
    log_before = os.path.getsize(log) if os.path.exists(log) else 0
    desktop_top = MENU_BAR
    d_top = desktop_top + layout["y"]
    d_left = layout["x"]
    by, bh, bw, bpad = layout["button"]
    toggle = (d_left + layout["closed"] - bpad - bw // 2, d_top + by + bh // 2)
    probe = (d_left + 200, d_top + 8)  # a row of the open drawer's own grey, above its tabs
    s.drawer_height = layout["height"]

    # ---- first run: the library is open, the plug-ins loaded; then quit
    s.start_program(1)
    wait_for("the drawer's handle at the left edge", lambda: handle_shown(s, d_left, d_top), 120)
    s.settled((0, 0, SCREEN[0], SCREEN[1]), 30)
    shot = s.grab("first-start")
    # The desktop's colour low at the left, where neither the welcome screen nor a palette stands.
    desk = shot.getpixel((200, shot.size[1] - 40))
    check_plugins(s, modules, log, log_before)
    check_selector_bar(shot, library, "on the first start")
    # The welcome screen, if it shows, goes with Escape before anything is clicked.
    s.key("Escape")
    check_handle(s, shot, toggle, layout, d_left, d_top, desk)
    s.quit_program()
    say("the program quit")

    # ---- second run in the same home
    s.start_program(2)
    wait_for("the drawer's handle after the restart", lambda: handle_shown(s, d_left, d_top), 120)
    shot = s.settled((0, 0, SCREEN[0], SCREEN[1]), 30)
    s.grab("second-start")
    check_selector_bar(shot, library, "after a restart")
    s.key("Escape")
    opened = open_drawer(s, toggle, probe)
    order = []
    if opened:
        order = check_categories(s, library, layout, d_left, d_top, probe)
    check_bottom_edge(s, desk)
    docs = Documents(s, layout, d_left, desk)
    if order:
        paint_every_variant(s, library, layout, order, d_left, d_top, toggle, probe, docs)
        blenders_across_bands(s, library, layout, order, d_left, d_top, toggle, probe, docs)
        stroke_categories_in_turn(s, library, layout, order, d_left, d_top, toggle, probe, docs)
        check_strip_clicks(s, layout, d_left, d_top, probe)
    s.app.send_signal(signal.SIGKILL)  # its documents are not to be kept
    s.app.wait()


def handle_shown(s, d_left, d_top):
    """The closed drawer's light strip stands at the left edge, the desktop beside it."""
    g = s.grab()
    return near(g.getpixel((d_left + 20, d_top + 40)), (243, 243, 243), 8) and \
        not near(g.getpixel((d_left + 70, d_top + 40)), (243, 243, 243), 20)


def check_plugins(s, modules, log, log_before):
    maps = open("/proc/%d/maps" % s.app.pid).read()
    absent = [m for m in modules if "/plugins/" + m not in maps]
    new = ""
    if os.path.exists(log):
        with open(log) as f:
            f.seek(log_before)
            new = f.read()
    output = open(s.log_path).read()
    left_out = [l for l in (new + output).splitlines() if "left out" in l]
    say("%d of the %d plug-in modules are loaded into the program; %d notes of a module left out"
        % (len(modules) - len(absent), len(modules), len(left_out)))
    if absent:
        fail("plug-in modules not loaded: " + ", ".join(absent))
    for l in left_out:
        fail("noted: " + l)


def check_selector_bar(shot, library, when):
    """The bar's category cell shows a category's icon (drawn in its framed cell, a corner mark
    over it), not an empty cell."""
    best = 1e9
    for entry in library.values():
        icon = entry["icon"]
        centre = icon.getpixel((15, 15))
        for top in range(30, 200):
            for left in range(SCREEN[0] // 2, SCREEN[0] - 30):
                if not near(shot.getpixel((left + 15, top + 15)), centre, 30):
                    continue
                best = min(best, icon_difference(shot, (left, top, left + 30, top + 30), icon))
    shows = best < 25
    say("the brush selector bar %s shows %s" % (
        when, "a category of the library" if shows else "no category of the library"))
    if not shows:
        fail("the brush selector bar shows no category of the shipped library " + when)


def drawer_open(s, probe):
    """The open drawer's own grey above its tabs and below its list: a document window's
    title bar can show such a grey at one of the places, not at both."""
    g = s.grab()
    below = (probe[0], probe[1] + s.drawer_height - 23)
    return near(g.getpixel(probe), DRAWER_GREY, 3) and near(g.getpixel(below), DRAWER_GREY, 3)


def open_drawer(s, toggle, probe, how="click"):
    if how == "click":
        s.click(*toggle)
    else:
        s.drag([toggle, (toggle[0] + 10, toggle[1]), (toggle[0] + 40, toggle[1]),
                (toggle[0] + 120, toggle[1]), (toggle[0] + 200, toggle[1])])
    try:
        wait_for("the drawer open", lambda: drawer_open(s, probe), 10)
    except Timeout:
        return False
    s.settled((0, 0, 400, 600), 10)
    return True


def close_drawer(s, probe):
    # A press on the desktop outside it.
    s.click(420, SCREEN[1] - 70)
    wait_for("the drawer closed", lambda: not drawer_open(s, probe), 10)
    s.settled((0, 0, 400, 600), 10)


def check_handle(s, shot, toggle, layout, d_left, d_top, desk):
    closed = shot.crop((d_left, d_top, d_left + layout["closed"] + 10, d_top + layout["height"]))
    # The arrow: dark pixels on the toggle.
    tx, ty = toggle
    arrow = sum(1 for x in range(tx - 10, tx + 10) for y in range(ty - 12, ty + 12)
                if sum(shot.getpixel((x, y))) < 300)
    say("the closed drawer's toggle shows %s" % ("its arrow" if arrow >= 4 else "no arrow"))
    if arrow < 4:
        fail("the drawer's handle has no arrow")
    # Its help, once the pointer rests on it.
    s.move(tx + 30, ty - 30)
    s.move(tx, ty)
    try:
        wait_for("the handle's help tag", lambda: tag_near(s, tx, ty), 10)
        s.grab("handle-help")
        say("resting on the handle shows its help tag")
    except Timeout:
        fail("resting on the drawer's handle shows no help tag")
    probe = (d_left + 200, d_top + 8)
    for how in ("click", "pull"):
        if open_drawer(s, toggle, probe, how):
            s.grab("drawer-open-by-" + how)
            say("a %s on the handle opens the drawer" % how)
            close_drawer(s, probe)
        else:
            s.grab("drawer-not-open-by-" + how)
            fail("a %s on the drawer's handle does not open it" % how)


def check_strip_clicks(s, layout, d_left, d_top, probe):
    """The whole closed strip is the drawer's handle: a click on a recent brush's icon (it
    chooses that brush) and one just under the icons open the drawer too."""
    if drawer_open(s, probe):
        close_drawer(s, probe)
    shot = s.settled((0, 0, 400, 600), 10)
    icons = strip_icons(shot, d_left + 10, d_top, d_top + layout["height"] - 80)
    if not icons:
        s.grab("strip-without-icons")
        fail("the closed drawer's strip shows no recent brush's icon after the strokes")
        return
    (top, bottom), last = icons[0], icons[-1][1]
    for what, spot in (("on a recent brush's icon", (d_left + 25, (top + bottom) // 2)),
                       ("just under its icons", (d_left + 25, last + 20))):
        s.click(*spot)
        try:
            wait_for("the drawer open", lambda: drawer_open(s, probe), 10)
            say("a click on the closed strip %s opens the drawer" % what)
            close_drawer(s, probe)
        except Timeout:
            s.grab("drawer-not-open-by-strip")
            fail("a click on the closed strip %s at %d, %d does not open the drawer" % ((what,) + spot))


def strip_icons(shot, x, top, bottom):
    """The white squares of the closed strip's icons down the column x, top to bottom, as the
    rows (first, last) each covers; the strip about them is a darker grey."""
    icons, start = [], None
    for y in range(top, bottom + 1):
        white = y < bottom and shot.getpixel((x, y)) == (255, 255, 255)
        if white and start is None:
            start = y
        elif not white and start is not None:
            if y - start >= 20:
                icons.append((start, y - 1))
            start = None
    return icons


def tag_near(s, x, y):
    """A help tag's pale yellow box below and right of the pointer."""
    g = s.grab().crop((x - 10, y + 5, x + 200, y + 60))
    return sum(1 for p in g.getdata() if p[0] > 240 and p[1] > 240 and p[2] < 225 and p[2] > 150) > 200


def tab_centre(layout, d_left, d_top, slot):
    ty, tw, tpad = layout["tabs"]
    tabs_x = layout["open"] - tpad - tw
    shown = (tw - 32) // 36
    spare = tw - 32 - 36 * shown
    return (d_left + tabs_x + 16 + spare // 2 + 36 * slot + 18, d_top + ty + 20), shown


def tab_arrow(layout, d_left, d_top, direction):
    ty, tw, tpad = layout["tabs"]
    tabs_x = layout["open"] - tpad - tw
    return (d_left + tabs_x + (8 if direction < 0 else tw - 8), d_top + ty + 20)


def list_rows(s, layout, d_left, d_top):
    ly, lw, lpad, cell = layout["list"]
    lx = layout["open"] - lpad - lw
    g = s.grab()
    rows = 0
    for i in range(int((layout["height"] - ly) // cell)):
        top = d_top + ly + cell * i
        dark = sum(1 for x in range(d_left + lx + 30, d_left + lx + lw - 20, 2)
                   for y in range(top + 8, top + cell - 8) if sum(g.getpixel((x, y))) < 240)
        if dark < 8:
            break
        rows += 1
    return rows


def row_centre(layout, d_left, d_top, index):
    ly, lw, lpad, cell = layout["list"]
    lx = layout["open"] - lpad - lw
    return (d_left + lx + lw // 2, d_top + ly + cell * index + cell // 2)


def go_to_tab(s, layout, d_left, d_top, index, count):
    """Brings the tab into the strip by its arrows (a page a click) and clicks it; the strip
    keeps its page while the drawer is closed."""
    _, shown = tab_centre(layout, d_left, d_top, 0)
    pages = [0]
    while pages[-1] + shown < count:
        pages.append(min(pages[-1] + shown, count - shown))
    want = max(i for i, first in enumerate(pages) if first <= index)
    page = getattr(s, "tab_page", None)
    if page is None or page > want:
        for _ in range(len(pages)):
            s.click(*tab_arrow(layout, d_left, d_top, -1))
        page = 0
    while page < want:
        s.click(*tab_arrow(layout, d_left, d_top, 1))
        page += 1
    s.tab_page = page
    where, _ = tab_centre(layout, d_left, d_top, index - pages[page])
    s.click(*where)
    return where


def check_categories(s, library, layout, d_left, d_top, probe):
    """Each tab of the open drawer, clicked: the category its icon shows, with as many rows as
    that category has variants; together the shipped categories."""
    count = len(library)
    order = []
    for index in range(count):
        where = go_to_tab(s, layout, d_left, d_top, index, count)
        s.settled((0, 0, 400, 600), 5)
        rows = list_rows(s, layout, d_left, d_top)
        candidates = [n for n in library if len(library[n]["variants"]) == rows] or list(library)
        shot = s.grab()
        d, name = best_icon(shot, (where[0] - 16 + 2 + 15, where[1] - 20 + 5 + 15), library, candidates)
        order.append(name if d < 25 else None)
    shown = [n for n in order if n]
    missing = sorted(set(library) - set(shown))
    s.grab("drawer-categories")
    say("the drawer's tabs show %d categories of the %d shipped%s" % (
        len(set(shown)), count, (": " + ", ".join(shown)) if shown else ""))
    if missing or len(set(shown)) != count:
        fail("the drawer does not list every shipped category (not seen: %s)" % ", ".join(missing))
    return order


def check_bottom_edge(s, desk):
    g = s.grab("bottom-edge")
    row = [g.getpixel((x, g.size[1] - 1)) for x in range(g.size[0])]
    run = best = 0
    for p in row:
        run = run + 1 if not near(p, desk, 6) else 0
        best = max(best, run)
    say("the screen's bottom row shows %s" % (
        "the desktop" if best < 100 else "a palette %d px wide cut off by the edge" % best))
    if best >= 100:
        fail("a palette (the property bar) reaches past the bottom of the screen")


# The New Image dialog's items as its layout places them in the window (left, top, right, bottom).
NEW_IMAGE_TEXTS = [
    ("width label", (20, 30, 95, 46)),
    ("height label", (20, 58, 95, 74)),
    ("resolution label", (20, 86, 95, 102)),
    ("width unit", (193, 31, 322, 45)),
    ("height unit", (193, 59, 322, 73)),
    ("resolution unit", (193, 87, 322, 101)),
]
NEW_IMAGE_SWATCH = (20, 150, 80, 180)
NEW_IMAGE_SIZE = (360, 270)


def dialog_content(image, box, size):
    """The top left of a dialog's content, of the given size, within box: inside its dark frame,
    below its title bar."""
    if not box:
        return None
    frame = lambda p: sum(p) < 3 * 90
    for y in range(box[1], box[3] - size[1]):
        for x in range(box[0], box[2] - size[0]):
            if not (frame(image.getpixel((x, y))) and frame(image.getpixel((x + size[0] + 1, y))) and
                    frame(image.getpixel((x, y + size[1]))) and not frame(image.getpixel((x + 1, y + 1)))):
                continue
            if not all(frame(image.getpixel((xx, y))) for xx in range(x, x + size[0] + 2, 6)):
                continue
            # The title bar's shading ends where the content's white begins.
            top = y + 1
            while top < y + 40 and image.getpixel((x + 1, top)) != (255, 255, 255):
                top += 1
            return (x + 1, top)
    return None
PAPER = (255, 255, 255)  # a first start's paper


def text_shape(image, box):
    """What a box shows of a line of text: dark pixels in several strokes along a row, in a band
    of a text's height; None when it shows none (empty, or a solid block)."""
    dark = [(x, y) for x in range(box[0], box[2]) for y in range(box[1], box[3])
            if sum(image.getpixel((x, y))) < 300]
    if len(dark) < 20:
        return None
    columns = sorted(set(x for x, _ in dark))
    rows = set(y for _, y in dark)
    # Strokes: runs of columns with ink, parted by columns without.
    strokes = 1 + sum(1 for a, b in zip(columns, columns[1:]) if b > a + 1)
    area = (box[2] - box[0]) * (box[3] - box[1])
    if strokes < 3 or not 5 <= len(rows) <= 16 or len(dark) > area // 2:
        return None
    return "%d ink pixels in %d strokes over %d columns and %d rows" % (
        len(dark), strokes, len(columns), len(rows))


class Documents:
    """New documents made with File > New, and lanes on them for the strokes."""

    def __init__(self, s, layout, d_left, desk):
        self.s, self.layout, self.d_left, self.desk = s, layout, d_left, desk
        self.box = None
        self.paper = None
        self.lanes = []

    def new(self, first=False, columns=2, spacing=55):
        s = self.s
        before = s.grab()
        s.key("ctrl+n")
        dialog = wait_for("the New Image dialog", lambda: ImageChops.difference(before, s.grab()).getbbox(), 20)
        shot = s.settled((0, 0, SCREEN[0], SCREEN[1]), 10)
        if first:
            s.grab("new-image")
            self.check_labels(before, shot)
        s.key("Return")
        # The window's canvas: white where the desktop was.
        def canvas():
            g = s.grab()
            return find_canvas(g, self.desk) if ImageChops.difference(shot, g).getbbox() else None
        self.box = wait_for("the new document's window", canvas, 30)
        time.sleep(0.3)
        shown = s.settled((0, 0, SCREEN[0], SCREEN[1]), 10)
        self.box = find_canvas(shown, self.desk) or self.box
        left, top, right, bottom = self.box
        if first:
            s.grab("new-document")
            handle = self.d_left + self.layout["closed"]
            say("the new document's canvas starts %d px from the screen's left edge, beside the "
                "drawer's handle ending at %d" % (left, handle))
            if left < handle:
                fail("the new document window lies under the drawer's handle")
        self.lanes = []
        step = (right - left - 80) / float(columns)
        for y in range(top + 40, bottom - 30, spacing):
            for lane in [((int(left + 40 + step * i + (30 if i else 0)), y),
                          (int(left + 40 + step * (i + 1) - (30 if i + 1 < columns else 0)), y))
                         for i in range(columns)]:
                # Only where the paper shows round the whole lane: a palette may stand over part
                # of the window, and a stroke under it paints nothing the screen shows.
                (xa, _), (xb, _) = lane
                if all(shown.getpixel((x, yy)) == (255, 255, 255)
                       for x in range(xa - 30, xb + 31, 4) for yy in range(y - 30, y + 31, 6)):
                    self.lanes.append(lane)
        if not self.lanes:
            fail("no lane of the new document's paper is left uncovered for a stroke")
        # The paper a stroke can show on: the white joined to the lanes. A palette standing over
        # part of the window changes there as it follows the document (a new layer listed).
        self.paper = None
        if self.lanes:
            white = shown.crop(self.box).convert("L").point(lambda v: 255 if v == 255 else 0)
            (xa, y), _ = self.lanes[0]
            ImageDraw.floodfill(white, (xa - left, y - top), 128)
            self.paper = white.point(lambda v: 255 if v == 128 else 0)

    def check_labels(self, before, shot):
        """The dialog's labels, unit pop-ups and paper swatch, each where the dialog's layout puts
        it: the labels and the units hold dark pixels in the shape of a line of text, the swatch
        its black frame round the paper's colour."""
        where = dialog_content(shot, ImageChops.difference(before, shot).getbbox(), NEW_IMAGE_SIZE)
        if not where:
            fail("File > New showed no New Image dialog")
            return
        left, top = where
        say("the New Image dialog's content stands at %d, %d" % where)
        for name, box in NEW_IMAGE_TEXTS:
            shape = text_shape(shot, (left + box[0], top + box[1], left + box[2], top + box[3]))
            say("the New Image dialog's %s shows %s" % (name, shape or "no text"))
            if not shape:
                fail("the New Image dialog shows no %s" % name)
        x0, y0, x1, y1 = NEW_IMAGE_SWATCH
        x0, y0, x1, y1 = left + x0, top + y0, left + x1 - 1, top + y1 - 1
        frame = [shot.getpixel((x, y)) for x in range(x0, x1 + 1, 3) for y in (y0, y1)] + \
                [shot.getpixel((x, y)) for y in range(y0, y1 + 1, 3) for x in (x0, x1)]
        inside = [shot.getpixel((x, y)) for x in range(x0 + 2, x1 - 1) for y in range(y0 + 2, y1 - 1)]
        framed = all(sum(p) < 150 for p in frame)
        paper = all(near(p, PAPER, 2) for p in inside)
        say("the New Image dialog's paper swatch is %s, %s" % (
            "framed" if framed else "unframed", "the paper's colour" if paper else "not the paper's colour"))
        if not (framed and paper):
            fail("the New Image dialog shows no paper swatch of the paper's colour")

    def lane(self):
        if not self.lanes:
            self.new()
        if not self.lanes:
            raise Timeout("a new document with paper left uncovered")
        return self.lanes.pop(0)


def find_canvas(g, desk):
    """The largest white rectangle right of the drawer's strip: the front document's canvas."""
    best = None
    for y in range(60, g.size[1] - 100, 20):
        run_start, run = None, 0
        for x in range(0, SCREEN[0], 2):
            if g.getpixel((x, y)) == (255, 255, 255):
                if run_start is None:
                    run_start = x
                run += 2
            else:
                if run >= 300 and (not best or run > best[2] - best[0]):
                    best = (run_start, y, run_start + run)
                run_start, run = None, 0
    if not best:
        return None
    left, y, right = best
    x = (left + right) // 2
    top = y
    while top > 0 and g.getpixel((x, top - 1)) == (255, 255, 255):
        top -= 1
    bottom = y
    while bottom < g.size[1] - 1 and g.getpixel((x, bottom + 1)) == (255, 255, 255):
        bottom += 1
    if bottom - top < 150:
        return None
    return (left, top, right, bottom)


def choose_variant(s, layout, d_left, d_top, toggle, probe, tab, count, category, variant, rows):
    """The variant chosen from the drawer (its category's tab, then its row), the drawer closed;
    False when the drawer did not open. The drawer keeps its tab while closed."""
    if not drawer_open(s, probe) and not open_drawer(s, toggle, probe):
        fail("the drawer did not open to choose %s > %s" % (category, variant["name"]))
        return False
    if tab != getattr(s, "drawer_tab", None):
        go_to_tab(s, layout, d_left, d_top, tab, count)
        s.settled((0, 0, 400, 600), 5)
        s.drawer_tab = tab
    s.click(*row_centre(layout, d_left, d_top, [v["name"] for v in rows].index(variant["name"])))
    close_drawer(s, probe)
    return True


ALERT_FRAME, ALERT_INNER = (64, 64, 64), (221, 221, 221)


def alert_box(g):
    """Where an alert stands on a grab: its dark frame, a light line inside it, at least 250 px
    wide and 60 high; None when none shows."""
    w, h = g.size
    px = g.load()
    # Only the rows that hold that many pixels of the frame's grey are looked at closely.
    frame = ImageChops.difference(g, Image.new("RGB", g.size, ALERT_FRAME)).convert("L").point(
        lambda v: 255 if v == 0 else 0)
    share = frame.resize((1, h), Image.BOX).load()
    for y in range(0, h - 61):
        if share[0, y] * w < 250 * 255 - w:
            continue
        x = 0
        while x < w:
            if px[x, y] != ALERT_FRAME:
                x += 1
                continue
            x0 = x
            while x < w and px[x, y] == ALERT_FRAME:
                x += 1
            if x - x0 < 250 or px[x0 + 1, y + 1] != ALERT_INNER or px[x0 + 100, y + 1] != ALERT_INNER:
                continue
            y1 = y
            while y1 + 1 < h and px[x0, y1 + 1] == ALERT_FRAME:
                y1 += 1
            if y1 - y >= 60:
                return (x0, y, x, y1 + 1)
    return None


def stroke_lane(s, docs, lane, category, variant, kind, earlier=(), coloured=()):
    """One stroke along a lane of the front document, judged (the changes near earlier strokes,
    each (lane, radius, whether its paint goes on moving), are not far outside it; near those
    of coloured, each (lane, radius), which laid colours of their own, its coloured pixels are
    not its); an alert it brings up is read and answered.
    The failures said, and whether an alert came."""
    (xa, y), (xb, _) = lane
    left, top, right, bottom = docs.box
    path = [(xa + (xb - xa) * i / 24.0, y + 6 * math.sin(i / 24.0 * math.pi * 2)) for i in range(25)]
    before = s.grab().crop(docs.box)
    s.drag([(int(px), int(py)) for px, py in path])
    # The pointer leaves the canvas, and the brush's outline with it.
    s.move(420, SCREEN[1] - 70)
    after = s.settled(docs.box, 15)
    label = "%s > %s (%s)" % (category, variant["name"], kind)
    shot = s.grab()
    box = alert_box(shot)
    if box:
        s.grab("alert-" + re.sub(r"[^A-Za-z0-9]+", "-", variant["name"]))
        # Its text: dark pixels inside the frame, the OK button's aside.
        inside = shot.crop((box[0] + 4, box[1] + 4, box[2] - 4, box[3] - 40))
        ink = sum(1 for p in inside.getdata() if sum(p) < 240)
        say("%s brought up an alert of %d x %d showing %d dark pixels of text" % (
            label, box[2] - box[0], box[3] - box[1], ink))
        if ink < 100:
            fail("%s: its alert shows no text" % label)
        s.key("Return")
        wait_for("the alert answered", lambda: not alert_box(s.grab()), 10)
        return [], True
    local = [(px - left, py - top) for px, py in path]
    # An earlier stroke's band: its row of the document, as far up and down as its own stroke's
    # far reach (wet paint goes on spreading).
    bands, moving = [], []
    near = max(variant["radius"], 2.0) + 8 + 6
    for ((_, ly), _), radius, wet in earlier:
        f = int(2.5 * max(radius, 2.0) + 30)
        bands.append((0, ly - top - f, right - left, ly - top + f))
        # A wet stroke's row, up to where this stroke reaches.
        if wet and abs(ly - y) > near:
            reach = int(min(f, abs(ly - y) - near))
            moving.append((0, ly - top - reach, right - left, ly - top + reach))
    colours = []
    for ((_, ly), _), radius in coloured:
        f = int(2.5 * max(radius, 2.0) + 30)
        colours.append((0, ly - top - f, right - left, ly - top + f))
    if category.split(": ")[-1] == "Masking":
        # The painted selection's ants run round the picture's edge too, where the selection ends.
        w, h = right - left, bottom - top
        bands += [(0, 0, w, 6), (0, h - 6, w, h), (0, 0, 6, h), (w - 6, 0, w, h)]
    wrong, seen = judge(variant["name"], kind, variant["radius"], before, after, local,
                        (right - left, bottom - top), docs.paper, bands, moving, colours)
    if wrong:
        shown = re.sub(r"[^A-Za-z0-9]+", "-", category + "-" + variant["name"])
        s.grab("stroke-" + shown)
        before.save(os.path.join(s.folder, "stroke-%s-before.png" % shown))
        after.save(os.path.join(s.folder, "stroke-%s-after.png" % shown))
        fail("%s: %s; %s" % (label, ", ".join(wrong), seen))
    else:
        say("%s paints as it should: %s" % (label, seen))
    if category.split(": ")[-1] == "Masking":
        # A masking stroke paints the selection, whose ants go on marching: Select > None stops
        # them before the next stroke is read.
        s.key("ctrl+d")
        s.settled(docs.box, 10)
    return wrong, False


def paint_every_variant(s, library, layout, order, d_left, d_top, toggle, probe, docs):
    """Every variant chosen from the drawer (its category's tab, then its row), the drawer
    closed, and one stroke across a lane of a document; colour brushes on bare paper, the
    brushes that work on paint already there across a lane a colour brush painted first."""
    count = len(order)
    docs.new(first=True)
    painted = []  # lanes of the front document a colour brush painted
    wrong_variants = []
    plan = [(i, name, v) for i, name in enumerate(order) if name for v in library[name]["variants"]]
    # Colour brushes first, so that the others find paint to work on.
    plan.sort(key=lambda p: family(p[1], p[2]) not in ("colour", "hose"))
    tested = 0
    last_alone = False
    for tab, category, variant in plan:
        kind = family(category, variant)
        if not choose_variant(s, layout, d_left, d_top, toggle, probe, tab, count, category, variant,
                              library[category]["variants"]):
            continue
        # Wet paint goes on spreading and drying, and depth relights the whole canvas: such a
        # stroke is read on a document of its own, so that no other stroke's changes are its.
        alone = "Wet" in variant["pen"] or "Impasto" in variant["name"] or \
            category in ("Impasto", "Watercolour", "Digital Watercolour", "Wet")
        if alone or last_alone:
            docs.new()
        last_alone = alone
        if kind in ("colour", "hose"):
            lane = docs.lane()
            painted = [l for l in painted if l[2] is docs.box] + [(lane[0], lane[1], docs.box)]
        else:
            usable = [l for l in painted if l[2] is docs.box]
            lane = (usable[tested % len(usable)][0], usable[tested % len(usable)][1]) if usable else docs.lane()
        wrong, alerted = stroke_lane(s, docs, lane, category, variant, kind)
        tested += 1
        if wrong or alerted:
            wrong_variants.append("%s > %s" % (category, variant["name"]))
            if alerted:
                fail("%s > %s brought up an alert on bare paper" % (category, variant["name"]))
    s.grab("strokes")
    say("%d of the %d shipped variants stroked; %d wrong" % (
        tested, sum(len(e["variants"]) for e in library.values()), len(wrong_variants)))
    if tested < sum(len(e["variants"]) for e in library.values()):
        fail("not every shipped variant could be chosen and stroked")


def judge_across(before, after, x, y, reach, band):
    """A blender's stroke dragged down the column x across a band painted along row y (band: its
    half height), in document grabs before and after it: the band's paint it moved (pixels
    changed near the crossing) and, of the band's far half under the stroke, how many of its
    painted pixels it took nearer the paper's white than to the paint they held. The failures
    said, what was seen given back."""
    pa, pb = before.load(), after.load()
    w, h = before.size
    moved = painted = wiped = 0
    for yy in range(max(0, y - band - reach), min(h, y + band + reach + 1)):
        for xx in range(max(0, x - reach), min(w, x + reach + 1)):
            a, b = pa[xx, yy], pb[xx, yy]
            if max(abs(u - v) for u, v in zip(a, b)) > 24:
                moved += 1
            # The far half of the band, as painted: well away from the paper's white.
            if y <= yy <= y + band - 1 and sum(a) < 3 * 160:
                painted += 1
                if sum(b) > (sum(a) + 3 * 255) / 2.0:
                    wiped += 1
    seen = "%d px changed about the crossing, %d of the band's far half's %d painted px taken " \
           "nearer the paper" % (moved, wiped, painted)
    wrong = []
    if not painted:
        wrong.append("finds no band under it")
    if moved < 10:
        wrong.append("moves no paint")
    if wiped > max(3, painted // 50):
        wrong.append("lightens the band's paint to the paper")
    return wrong, seen


def blenders_across_bands(s, library, layout, order, d_left, d_top, toggle, probe, docs):
    """Every shipped blender that lays no colour of its own dragged down across a band Basics >
    Flat Overwrite painted, each on a band of its own: it moves the band's paint and wipes no
    paper through it."""
    count = len(order)
    tab = {name: i for i, name in enumerate(order) if name}
    band_brush = next((v for v in library.get("Basics", {"variants": []})["variants"]
                       if v["name"] == "Flat Overwrite"), None)
    if "Blenders" not in tab or "Basics" not in tab or not band_brush:
        fail("the library has no Blenders, or no Basics > Flat Overwrite to paint their bands")
        return
    band = int(max(band_brush["radius"], 2.0))
    docs.new()
    wrong_blenders, tried = [], 0
    blenders = [v for v in library["Blenders"]["variants"] if v["pen"] != "Opacity"]
    for v in library["Blenders"]["variants"]:
        if v not in blenders:
            say("Blenders > %s lays the main colour from its well: it is judged as the colour brushes are" % v["name"])
    for blender in blenders:
        # The blender's drag runs 45 px above and below the band: a lane nearer the canvas's
        # edge would start it on the window's title bar, and drag the window instead.
        lane = docs.lane()
        while not docs.box[1] + 60 <= lane[0][1] <= docs.box[3] - 60:
            lane = docs.lane()
        (xa, y), (xb, _) = lane
        # No other band within the blender's reach below or above this one.
        docs.lanes = [l for l in docs.lanes if l[0][0] != xa or abs(l[0][1] - y) > 110]
        if not choose_variant(s, layout, d_left, d_top, toggle, probe, tab["Basics"], count, "Basics",
                              band_brush, library["Basics"]["variants"]):
            continue
        s.drag([(int(xa + (xb - xa) * i / 24.0), y) for i in range(25)])
        s.move(420, SCREEN[1] - 70)
        before = s.settled(docs.box, 15)
        if not choose_variant(s, layout, d_left, d_top, toggle, probe, tab["Blenders"], count, "Blenders",
                              blender, library["Blenders"]["variants"]):
            continue
        x = (xa + xb) // 2
        s.drag([(x, int(y - 45 + 90 * i / 24.0)) for i in range(25)])
        s.move(420, SCREEN[1] - 70)
        after = s.settled(docs.box, 15)
        label = "Blenders > %s dragged down across a band" % blender["name"]
        box = alert_box(s.grab())
        if box:
            s.grab("alert-across-" + re.sub(r"[^A-Za-z0-9]+", "-", blender["name"]))
            fail("%s brought up an alert" % label)
            s.key("Return")
            wait_for("the alert answered", lambda: not alert_box(s.grab()), 10)
            continue
        tried += 1
        left, top = docs.box[0], docs.box[1]
        wrong, seen = judge_across(before, after, x - left, y - top, int(max(blender["radius"], 2.0)) + 4, band)
        if wrong:
            shown = re.sub(r"[^A-Za-z0-9]+", "-", blender["name"])
            before.save(os.path.join(s.folder, "across-%s-before.png" % shown))
            after.save(os.path.join(s.folder, "across-%s-after.png" % shown))
            fail("%s: %s; %s" % (label, ", ".join(wrong), seen))
            wrong_blenders.append(blender["name"])
        else:
            say("%s moves its paint: %s" % (label, seen))
    s.grab("blenders-across-bands")
    say("%d of the %d shipped blenders that lay no colour of their own dragged across a band; %d wrong" % (
        tried, len(blenders), len(wrong_blenders)))
    if tried < len(blenders):
        fail("not every shipped blender could be dragged across a band")


def stroke_categories_in_turn(s, library, layout, order, d_left, d_top, toggle, probe, docs):
    """One document: a Wet Diffuse stroke, an airbrush beside it, Digital Wet Diffuse, the airbrush
    again, then every category in the drawer's order, each its first variant that lays the main
    colour (or its first variant, across the last lane painted, where none does), so that what
    one medium leaves behind for the next shows. The wet stroke leaves a watercolour layer
    current, where the airbrush lays dye and digital wet paint and depth are refused with an
    alert."""
    count = len(order)
    tab = {name: i for i, name in enumerate(order) if name}
    named = lambda category, name: next((v for v in library.get(category, {"variants": []})["variants"]
                                         if v["name"] == name), None)
    first_colour = lambda category: next((v for v in library[category]["variants"]
                                          if family(category, v) == "colour"), library[category]["variants"][0])
    # The second airbrush stroke goes over the first: specks it shows coloured then are changes.
    plan = [("Wet", named("Wet", "Wet Diffuse"), "paints", "fresh"), ("Airbrushes", None, "paints", "fresh"),
            ("Wet", named("Wet", "Digital Wet Diffuse"), "refused", "fresh"),
            ("Airbrushes", None, "paints", "first airbrush")]
    plan += [(c, None, "either", None) for c in order if c]
    if "Wet" not in tab or "Airbrushes" not in tab or not plan[0][1] or not plan[2][1]:
        fail("the library has no Wet Diffuse, Digital Wet Diffuse or Airbrushes to begin the categories in turn")
        return
    # Lanes close together, for every category to find one on the document.
    docs.new(columns=3, spacing=40)
    first_box = docs.box
    last, earlier, airbrushed = None, [], None
    # Each lane a stroke painted in the main colour: what it changed, to be seen again at the end.
    painted, worked_on = [], set()
    # Lanes where a stroke laid colours of its own: the wet paint after it may carry them.
    coloured = []
    for category, variant, want, where in plan:
        variant = variant or first_colour(category)
        variants = library[category]["variants"]
        kind = family(category, variant)
        if not choose_variant(s, layout, d_left, d_top, toggle, probe, tab[category], count, category,
                              variant, variants):
            continue
        # The brushes that work on paint already there go over the last lane a dry brush painted
        # in the main colour: the watercolour layer's dye, the airbrush's among it, goes on moving.
        if where == "first airbrush" and airbrushed:
            lane = airbrushed
        elif where == "fresh" or kind in ("colour", "hose") or not last:
            lane = docs.lane()
            if kind == "colour" and "Wet" not in variant["pen"] and category not in (
                    "Airbrushes", "Watercolour", "Digital Watercolour", "Wet"):
                last = lane
        else:
            lane = last
        if category == "Airbrushes" and not airbrushed:
            airbrushed = lane
        fresh = not any(p[0] is lane for p in painted)
        if not fresh:
            worked_on.add(id(lane))
        before = s.grab().crop(docs.box)
        wrong, alerted = stroke_lane(s, docs, lane, "in turn: " + category, variant, kind,
                                     [e for e in earlier if e[0] is not lane], coloured)
        if not alerted and kind in ("hose", "clones", "source"):
            coloured.append((lane, variant["radius"]))
        if fresh and not alerted and not wrong and kind in ("colour", "hose"):
            painted.append((lane, "%s > %s" % (category, variant["name"]), variant["radius"], before,
                            s.settled(docs.box, 15)))
        if not alerted:
            earlier.append((lane, variant["radius"], "Wet" in variant["pen"] or category in (
                "Airbrushes", "Watercolour", "Wet")))
        # Digital wet paint (the markers' among it) and depth would land in the planes that hold
        # its dye: the brush says so.
        refusable = "DigitalWet" in variant["pen"] or "Marker" in variant["pen"] or variant["depth"]
        if alerted and (want == "paints" or not refusable):
            fail("in turn: %s > %s brought up an alert" % (category, variant["name"]))
        if want == "refused" and not alerted:
            fail("in turn: %s > %s painted digital wet paint on the watercolour layer without an alert"
                 % (category, variant["name"]))
    if docs.box is not first_box:
        fail("the categories in turn ran out of lanes on their one document")
    s.grab("categories-in-turn")
    check_lanes_still_painted(s, docs, [p for p in painted if id(p[0]) not in worked_on])


def check_lanes_still_painted(s, docs, painted):
    """Once every category has painted, each lane a main-colour stroke painted, which no later
    stroke worked on, still shows at least a quarter of the pixels its stroke changed: what one
    medium does next (wet paint flowing, a layer drawn again) takes no paint already shown."""
    end = s.settled(docs.box, 15)
    left, top = docs.box[0], docs.box[1]
    gone = []
    for ((xa, y), (xb, _)), label, radius, before, after in painted:
        reach = int(max(radius, 2.0) + 8)
        band = (max(0, xa - left - reach), max(0, y - top - 6 - reach), xb - left + reach,
                y - top + 6 + reach)
        changed = lambda image: sum(1 for v in ImageChops.difference(before.crop(band), image.crop(band))
                                    .convert("L").getdata() if v > 24)
        own, now = changed(after), changed(end)
        if own and now < own // 4:
            gone.append("%s (%d of its %d changed pixels left)" % (label, now, own))
    say("at the end of the categories in turn %d of the %d lanes painted still show their paint"
        % (len(painted) - len(gone), len(painted)))
    if gone:
        s.grab("lanes-lost")
        fail("at the end of the categories in turn these strokes no longer show: " + "; ".join(gone))


if __name__ == "__main__":
    sys.exit(main())
