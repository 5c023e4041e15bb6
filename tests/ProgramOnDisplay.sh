#!/bin/sh
# Starts the program as the README's run command does (no QT_QPA_PLATFORM) on a display of its
# own, a virtual X server, and checks that the display shows its window with the menu bar: the
# program writes what the display shows to a PNG file in HOME (for a person to look at) and says
# what it saw. With "stroke" it checks instead that the display shows a pen stroke one display
# frame after its packets, while the pen is still down (the grab goes to HOME/shots). With
# "clipboard" it runs the program's clipboard check against xclip, another program on that display.
# With "titlebar" it runs under a window manager (openbox) on a 1600 x 1000 display, which puts the
# window below its title bar, maximised; with "titlebar-placed" openbox places it there at the
# display's full size, its bottom past the display's edge: either way the desktop must be what the
# display shows of the window and every window must lie wholly there.
# Skipped (status 77) where no virtual X server (or, for the clipboard, no xclip; under a title
# bar, no openbox) is installed; under CI (CI=true) they fail instead.
# With "dragout" it drags a layer out of the program onto RECEIVER, a second program on the
# display, with the display's own pointer (xdotool).
# ProgramOnDisplay.sh PROGRAM HOME [stroke|clipboard|titlebar|titlebar-placed|dragout RECEIVER]
set -u
program=$1
home=$2
check=${3:-window}
receiver=${4:-}
# A missing tool skips the check (status 77), but under CI (CI=true) it is a fault of the set-up:
# the check fails with the reason.
skip() {
    if [ "${CI:-}" = true ]; then
        echo "$1 (dev/setup installs it): under CI a missing tool fails the check"
        exit 1
    fi
    echo "$1 (dev/setup installs it): skipped"
    exit 77
}
if ! command -v Xvfb >/dev/null 2>&1; then
    skip "Xvfb is not installed"
fi
if [ "$check" = clipboard ] && ! command -v xclip >/dev/null 2>&1; then
    skip "xclip is not installed"
fi
if [ "$check" = dragout ] && ! command -v xdotool >/dev/null 2>&1; then
    skip "xdotool is not installed"
fi
case $check in titlebar*)
    if ! command -v openbox >/dev/null 2>&1; then
            skip "openbox is not installed"
    fi
    size=1600x1000 ;;
*) size=1024x768 ;;
esac
rm -rf "$home"
mkdir -p "$home"
Xvfb -displayfd 3 -screen 0 ${size}x24 -nolisten tcp 3>"$home/display" >"$home/xvfb.log" 2>&1 &
xvfb=$!
wm=
trap 'kill $wm $xvfb 2>/dev/null; wait $wm $xvfb 2>/dev/null' EXIT
i=0
while [ ! -s "$home/display" ] && [ $i -lt 200 ]; do
    sleep 0.05
    i=$((i + 1))
done
display=$(head -n 1 "$home/display")
if [ -z "$display" ]; then
    echo "the virtual X server did not start:"
    cat "$home/xvfb.log"
    exit 1
fi
case $check in titlebar*)
    # The window manager's own settings: its defaults, or a rule that places every window at the
    # size it asks for with its frame at the display's top left, unmaximised.
    rule=
    [ "$check" = titlebar-placed ] &&
        rule='<application class="*"><maximized>no</maximized><position force="yes"><x>0</x><y>0</y></position></application>'
    printf '<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc"><applications>%s</applications></openbox_config>\n' \
        "$rule" >"$home/openbox.xml"
    # It runs the start-up command once it manages the display.
    env -u WAYLAND_DISPLAY DISPLAY=":$display" HOME="$home" XDG_CONFIG_HOME="$home/config" \
        XDG_CACHE_HOME="$home/cache" openbox --config-file "$home/openbox.xml" \
        --startup "touch '$home/managed'" >"$home/openbox.log" 2>&1 &
    wm=$!
    i=0
    while [ ! -e "$home/managed" ] && [ $i -lt 400 ]; do
        sleep 0.05
        i=$((i + 1))
    done
    if [ ! -e "$home/managed" ]; then
        echo "the window manager did not start:"
        cat "$home/openbox.log"
        exit 1
    fi ;;
esac
# The X keyboard library reads a name it got from the server with strndup past the name's end, as
# its length allows; strict string checks would stop it there, inside a library we do not own.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0"
export ASAN_OPTIONS
if [ "$check" = stroke ]; then
    set -- --stroke-on-display-at-start "$home/shots"
elif [ "$check" = clipboard ]; then
    set -- --clipboard-at-start "$home/shots"
elif [ "$check" = dragout ]; then
    set -- --drag-out-at-start "$home/shots" "$receiver"
else
    set -- --show-at-start "$home/shown.png"
fi
out=$(env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE DISPLAY=":$display" \
    HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    timeout 120 "$program" "$@" 2>&1)
status=$?
echo "$out"
if [ $status -ne 0 ]; then
    echo "ended with $status"
    exit 1
fi
if [ "$check" = clipboard ]; then
    for said in "xclip lists image/png on the clipboard before the picture was made" \
                "xclip asked for image/png and got a PNG of the document's pixels" \
                "Edit > Undo brought the cut pixels back" \
                "Select > Feather softened the selection's edge" \
                "Edit > Copy Merged made the scrap of the selection's pixels and was recorded" \
                "the recorded Copy Merged played back and made a new scrap" \
                "Edit > Paste made a layer of xclip's picture" \
                "Edit > Paste into New Image made a document of xclip's picture"; do
        echo "$out" | grep -qF "$said" || { echo "not said: $said"; exit 1; }
    done
    echo "$out" | grep -q "clipboard check passed" || { echo "the clipboard check did not pass"; exit 1; }
    exit 0
fi
if [ "$check" = dragout ]; then
    echo "$out" | grep -q "drag out check passed" || { echo "the drag-out check did not pass"; exit 1; }
    exit 0
fi
if [ "$check" = stroke ]; then
    places=$(echo "$out" | sed -n 's/.*one display frame after its packets were painted the display shows the stroke at \([0-9]*\) of \([0-9]*\) places.*/\1 \2/p')
    if [ -z "$places" ] || [ "${places% *}" != "${places#* }" ]; then
        echo "the display did not show the stroke one frame after its packets"
        exit 1
    fi
    echo "$out" | grep -q "paint check passed" || { echo "the stroke check did not pass"; exit 1; }
    [ -s "$home/shots/display.png" ] || { echo "no picture of the display"; exit 1; }
    exit 0
fi
case $check in titlebar*)
    placed=$(echo "$out" | grep "the window manager put the screen window's")
    # Below a title bar: the client area starts lower than the display's top.
    top=$(echo "$placed" | sed -n "s/.*client area at ([0-9-]*, \([0-9-]*\)).*/\1/p")
    if [ -z "$top" ] || [ "$top" -le 0 ]; then
        echo "the window manager did not put the window below a title bar"
        exit 1
    fi
    shows=$(echo "$placed" | sed -n 's/.*which shows it to (\([0-9]*, [0-9]*\)).*/\1/p')
    reaches=$(echo "$placed" | sed -n 's/.*the desktop reaches (\([0-9]*, [0-9]*\)).*/\1/p')
    if [ -z "$shows" ] || [ "$shows" != "$reaches" ]; then
        echo "the desktop is not what the display shows of the window"
        exit 1
    fi
    echo "$placed" | grep -q "windows past what the display shows: none\." ||
        { echo "windows stand past what the display shows"; exit 1; }
    [ -s "$home/shown.png" ] || { echo "no picture of the display"; exit 1; }
    exit 0 ;;
esac
line=$(echo "$out" | grep "shown on the display (xcb): window 1024 x 768; menu bar: Lumivar, File, Edit,")
if [ -z "$line" ]; then
    echo "the display did not show the window with its menu bar"
    exit 1
fi
# The strip holds more than its background: the titles are drawn on it.
colours=$(echo "$line" | sed -n 's/.*its strip shows \([0-9]*\) colours.*/\1/p')
if [ -z "$colours" ] || [ "$colours" -lt 3 ]; then
    echo "the menu bar strip shows no titles"
    exit 1
fi
[ -s "$home/shown.png" ] || { echo "no picture of the display"; exit 1; }
exit 0
