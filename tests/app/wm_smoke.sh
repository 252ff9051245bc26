#!/usr/bin/env bash
# The real program on the generated tiny case named on the command line, on
# a virtual X server of 1920x1080, the language chosen before (as at every
# start but the first); first under each of two window managers (openbox,
# then icewm, which has a task bar; both click to focus):
# 1. with the window manager running: the case opens (the title names its
#    profile, no "not ready" message) and the main view shows the mandible;
#    the frame comes up maximised; un-maximised it has the prepared
#    1240x900; maximised again it fills the screen; given 400x25, 200x100 and
#    then 1000x700 by the user, maximised and un-maximised it has 1000x700
#    again; minimised it leaves the screen and restored the main view shows
#    the mandible again;
# 2. and 3. (under openbox alone: the start-up's wait does not depend on
#    which window manager maps the frame late) with the window manager
#    stopped from before the start until the start-up opening has either
#    opened the case or given up: the case opens.
# Then on the bare server (which maps a window as soon as it is shown), two
# starts: the case opens; the frame given 400x25, 200x100, a maximised
# frame's size and the prepared size again, unmapped and mapped (a minimise
# and restore), shows the mandible again.
# Each start ends through File > Exit with code 0, no toolkit assertion met
# and no GTK critical or warning or pixman report printed on the way.
#
#   wm_smoke.sh <trelvan program> <trelvan_casegen program> <data folder>
#
# Needs Xvfb, xdotool, openbox, icewm, wmctrl and ImageMagick (import,
# convert); fails when any is missing.
set -euo pipefail
# shellcheck source=tests/app/smoke_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/smoke_lib.sh"

usage="usage: wm_smoke.sh <trelvan> <trelvan_casegen> <data folder>"
program=${1:?$usage}
casegen=${2:?$usage}
data=${3:?$usage}

need_tools "xvfb xdotool openbox icewm wmctrl imagemagick" Xvfb xdotool openbox icewm wmctrl import convert
[ -x "$program" ] || fail "no program at $program"
[ -x "$casegen" ] || fail "no case generator at $casegen"

if smoke_outside trelvan-wm; then
  (SMOKE_SCREEN=1920x1080 SMOKE_WM=openbox SMOKE_PHASE=wm smoke_rerun_with_tiny_tree "$0" "$program" "$casegen" "$data") ||
    exit $?
  (SMOKE_SCREEN=1920x1080 SMOKE_WM=icewm SMOKE_PHASE=wm smoke_rerun_in_xvfb "$0" "$program" "$casegen" "$data") ||
    exit $?
  SMOKE_SCREEN=1920x1080 SMOKE_PHASE=bare smoke_rerun_in_xvfb "$0" "$program" "$casegen" "$data"
fi

# --- inside the virtual X server ---
smoke_inside
tree=$work/tree
layout=$work/layout.txt
export TRELVAN_DUMP_LAYOUT=$layout
mkdir -p "$work/home/Documents/RZApp/Trelvan"
printf '[UserData]\nLang=EN\n' >"$work/home/Documents/RZApp/Trelvan/user.ini"

opened() { xdotool search --name '^Trelvan - Current Profile Name : profile$' 2>/dev/null | head -n 1; }
# The start-up's message (not ready) has the program's name as its title.
refused() { xdotool search --name '^RZBasicFramework$' >/dev/null 2>&1; }
running() { kill -0 "$pid" 2>/dev/null; }
decided() { [ -n "$(opened)" ] || refused || ! running; }

# open_case <held>: starts the program on the case; with held=1 the window
# manager is stopped from before the start until the case has opened or the
# start-up has given up. Sets `frame` once the frame is on screen.
open_case() {
  rm -f "$layout"
  [ "$1" = 0 ] || hold_window_manager
  start_program "$tree/bin/trelvan" "$tree/case/man.raw"
  wait_for 60 decided || { [ "$1" = 0 ] || release_window_manager; die "the start-up neither opened the case nor gave up"; }
  [ "$1" = 0 ] || release_window_manager
  running || die "the program ended during start-up (start $start)"
  refused && die "the case named on the command line was not opened (start $start)"
  frame=$(wait_window '^Trelvan - Current Profile Name : profile$' 30) || die "the frame is not on screen (start $start)"
}

# size <window id>: its width x height (the client window, without the
# window manager's decorations).
size() { xdotool getwindowgeometry "$1" | awk '/Geometry/ { print $2 }'; }
# size_is <width>x<height>: the frame has that size, within the window
# manager's decorations (at most 4 pixels wide and 40 high).
size_is() {
  local w h
  IFS=x read -r w h <<<"$(size "$frame")"
  [ "$w" -le "${1%x*}" ] && [ "$w" -ge $((${1%x*} - 4)) ] && [ "$h" -le "${1#*x}" ] && [ "$h" -ge $((${1#*x} - 40)) ]
}
maximised() { [ "$(size "$frame" | cut -dx -f1)" -ge 1900 ]; }
maximise() { wmctrl -i -r "$frame" -b "$1,maximized_vert,maximized_horz"; }

# main_view_bone: bone-coloured pixels (warm, not white or grey) in the main
# view, right of the panel's pane (from the layout dump), sampled at one
# pixel in four along each axis.
main_view_bone() {
  local px py pw ph
  read -r _ px py pw ph _ <<<"$(head -n 1 "$layout" 2>/dev/null)"
  [ -n "${ph:-}" ] || { echo 0; return; }
  import -window root -crop "$((pw * 3 / 2))x$((ph * 8 / 10))+$((px + pw + 10))+$((py + ph / 10))" +repage \
    "$work/view.png" 2>/dev/null || { echo 0; return; }
  convert "$work/view.png" -sample 25% -depth 8 txt:- |
    awk -F'[(),]+' 'NR > 1 { r = $3; g = $4; b = $5; if (r > 100 && r > g && g > b && r - b > 20) n++ } END { print n + 0 }'
}
shows_mandible() { [ "$(main_view_bone)" -ge 300 ]; }

# user_sizes <width>x<height>...: the frame given each size in turn, each
# until the panel has been laid out at it (its layout dump changes; the
# toolkit would otherwise lay out the last size alone).
user_sizes() {
  local s before
  laid_out() { [ "$(head -n 1 "$layout" 2>/dev/null)" != "$before" ]; }
  for s in "$@"; do
    before=$(head -n 1 "$layout" 2>/dev/null)
    xdotool windowsize "$frame" "${s%x*}" "${s#*x}"
    wait_for 5 size_is "$s" || die "the user's size $s made the frame $(size "$frame")"
    wait_for 5 laid_out || die "the panel was not laid out at $s"
  done
}

if [ "$SMOKE_PHASE" = bare ]; then
  for start in 1 2; do
    open_case 0
    wait_for 30 shows_mandible || die "the main view shows no mandible (bare server, start $start)"
    if [ "$start" = 1 ]; then
      size_is 1240x900 || die "on the bare server the frame is $(size "$frame"), not the prepared 1240x900"
      # The pointer on the frame's corner keeps it active (the focus follows
      # the pointer here), so that its panel lays out and dumps each size.
      xdotool mousemove 5 5
      user_sizes 1000x700 400x25 1000x90 200x100 1920x1055 1240x900
      xdotool windowunmap --sync "$frame"
      xdotool windowmap --sync "$frame"
      wait_for 10 shows_mandible || die "mapped again, the main view shows no mandible (bare server)"
    fi
    exit_through_menu "$frame"
  done
  echo "PASS: on the bare server the case named on the command line opened at 2 of 2 starts; the frame resized, unmapped and mapped drew the main view again; no GTK critical or warning"
  exit 0
fi

# 1. The window manager running.
start=1
open_case 0
wait_for 10 maximised || die "the frame came up at $(size "$frame"), not maximised (under $SMOKE_WM)"
wait_for 30 shows_mandible || die "the main view shows no mandible after the start (under $SMOKE_WM)"
maximise remove
wait_for 10 size_is 1240x900 || die "un-maximised, the frame is $(size "$frame"), not the prepared 1240x900 (under $SMOKE_WM)"
maximise add
wait_for 10 maximised || die "maximised again, the frame is $(size "$frame") (under $SMOKE_WM)"
maximise remove
wait_for 10 size_is 1240x900 || die "un-maximised again, the frame is $(size "$frame"), not 1240x900 (under $SMOKE_WM)"
user_sizes 1000x700 400x25 1000x90 200x100 1000x700
maximise add
wait_for 10 maximised || die "maximised from 1000x700, the frame is $(size "$frame") (under $SMOKE_WM)"
maximise remove
wait_for 10 size_is 1000x700 || die "un-maximised, the frame is $(size "$frame"), not the user's 1000x700 (under $SMOKE_WM)"
gone() { ! xdotool search --onlyvisible --name '^Trelvan - Current' >/dev/null 2>&1; }
xdotool windowminimize "$frame"
wait_for 10 gone || die "minimised, the frame is still on screen (under $SMOKE_WM)"
wmctrl -i -a "$frame"
frame=$(wait_window '^Trelvan - Current Profile Name : profile$' 10) || die "the minimised frame did not come back (under $SMOKE_WM)"
wait_for 10 shows_mandible || die "restored, the main view shows no mandible (under $SMOKE_WM)"
exit_through_menu "$frame"

# 2. and 3. The window manager held until the start-up opening has decided.
held_starts="2 3"
[ "$SMOKE_WM" = openbox ] || held_starts=""
for start in $held_starts; do
  open_case 1
  wait_for 30 shows_mandible || die "the main view shows no mandible (start $start, under $SMOKE_WM)"
  exit_through_menu "$frame"
done
echo "PASS: under $SMOKE_WM the case named on the command line opened at $((1 + $(wc -w <<<"$held_starts"))) starts ($(wc -w <<<"$held_starts") with the window manager held), un-maximise restored 1240x900 and the user's 1000x700, minimise and restore drew the main view again; no GTK critical or warning"
