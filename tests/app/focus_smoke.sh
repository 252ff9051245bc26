#!/usr/bin/env bash
# The keyboard focus stays in a panel field while the pointer comes to rest
# over another window lying over the main view and when that window goes,
# on the generated tiny case, under openbox and on the bare server. A digit
# is typed into the Stretch field before each step, and the next digit must
# land in the field, not in the view:
#  - under openbox, a window kept above the frame over the main view, the
#    frame active, and the pointer jumping onto that window and resting
#    there; then that window gone;
#  - on the bare server (the focus follows the pointer), another window
#    appearing over the main view and the pointer onto it (the frame
#    inactive once the server moves the focus), then that window gone (the
#    frame active again, the pointer over the view without having moved in
#    the frame);
#  - in both, the File menu opened from the keyboard, the pointer moved over
#    the main view beside it (the frame stays active under a menu) and the
#    menu closed.
# The program ends through File > Exit with no toolkit assertion, GTK
# critical or warning.
#
#   focus_smoke.sh <trelvan program> <trelvan_casegen program> <data folder>
#
# Needs Xvfb, xdotool, xlogo (x11-apps), xclip, openbox and wmctrl; fails
# when any is missing.
set -euo pipefail
# shellcheck source=tests/app/smoke_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/smoke_lib.sh"

usage="usage: focus_smoke.sh <trelvan> <trelvan_casegen> <data folder>"
program=${1:?$usage}
casegen=${2:?$usage}
data=${3:?$usage}

need_tools "xvfb xdotool x11-apps xclip openbox wmctrl" Xvfb xdotool xlogo xclip openbox wmctrl
[ -x "$program" ] || fail "no program at $program"
[ -x "$casegen" ] || fail "no case generator at $casegen"

if smoke_outside trelvan-focus; then
  "$casegen" --tiny --tree "$work/tree" --data "$data" >/dev/null || fail "the case generator failed"
  cp "$program" "$work/tree/bin/trelvan"
  (SMOKE_WM=openbox SMOKE_PHASE=wm smoke_rerun_in_xvfb "$0" "$program" "$casegen" "$data") || exit $?
  SMOKE_PHASE=bare smoke_rerun_in_xvfb "$0" "$program" "$casegen" "$data"
fi

# --- inside the virtual X server ---
smoke_inside
tree=$work/tree
layout=$work/layout.txt
export TRELVAN_DUMP_LAYOUT=$layout
mkdir -p "$work/home/Documents/RZApp/Trelvan"
printf '[UserData]\nLang=EN\n' >"$work/home/Documents/RZApp/Trelvan/user.ini"
cover=""
trap 'smoke_kill_program; [ -z "$cover" ] || kill "$cover" 2>/dev/null || true' EXIT

# field_text: copies the text of the focused control (Ctrl+A, Ctrl+C) and
# prints the clipboard, then puts the caret at the end again.
field_text() {
  xdotool key --clearmodifiers ctrl+a ctrl+c
  sleep 0.3
  xclip -o -selection clipboard 2>/dev/null || true
  xdotool key --clearmodifiers End
}

# menu_windows: the program's shown windows other than the frame, "width
# height x y" a line (a menu is one of them while it is open).
menu_windows() {
  local id
  for id in $(xdotool search --onlyvisible --class '^RZBasicFramework$' 2>/dev/null); do
    [ "$id" = "$frame" ] && continue
    eval "$(xdotool getwindowgeometry --shell "$id")"
    # shellcheck disable=SC2153
    [ "$WIDTH" -gt 50 ] && [ "$HEIGHT" -gt 50 ] && echo "$WIDTH $HEIGHT $X $Y"
  done | sort
}

start_program "$tree/bin/trelvan" "$tree/case/man.raw"
frame=$(wait_window '^Trelvan - Current Profile Name : profile$' 90) || die "the case did not open (no profile title)"
wait_for 20 test -s "$layout" || die "the panel dumped no layout"
[ -n "$(control_at 1051)" ] || die "the Stretch field is not in the layout dump"

# The main view: right of the panel's pane, as wide as one and a half panes.
read -r _ px py pw ph _ <<<"$(head -n 1 "$layout")"
vx=$((px + pw + 10)) vy=$((py + 20)) vw=$((pw * 3 / 2)) vh=$((ph - 40))

# A digit typed into the field shows there: the keys reach it.
click_control 1051
sleep 0.5
xdotool key --clearmodifiers End
xdotool type --delay 50 1
sleep 0.3
typed=$(field_text)
[ "${typed: -1}" = 1 ] || die "a digit typed into the Stretch field did not show there (it holds \"$typed\")"

# type_and_check <digit> <what happened before>: types the digit and fails
# unless the field now holds what it held with the digit after it.
type_and_check() {
  local now
  xdotool type --delay 50 "$1"
  sleep 0.3
  now=$(field_text)
  [ "$now" = "${typed}$1" ] ||
    die "$2, a digit typed did not reach the Stretch field (it holds \"$now\", not \"${typed}$1\"): the field lost the keyboard focus"
  typed=$now
}

# Another window over the main view, half its size.
cover_geometry="$((vw / 2))x$((vh / 2))+$((vx + vw / 4))+$((vy + vh / 4))"
xlogo -geometry "$cover_geometry" &
cover=$!
wait_for 10 xdotool search --onlyvisible --class "^xlogo$" >/dev/null 2>&1 || die "the covering window did not appear"
if [ "$SMOKE_PHASE" = wm ]; then
  # Kept above the frame, which the user makes active again in the field:
  # the frame stays active while the pointer jumps onto the window and
  # rests there.
  wmctrl -r xlogo -b add,above
  sleep 0.5
  click_control 1051
  sleep 0.5
  xdotool key --clearmodifiers End
  xdotool mousemove "$((vx + vw / 2))" "$((vy + vh / 2))"
  sleep 1.5
  type_and_check 2 "with the pointer resting over another window kept above the main view"
else
  # The pointer rests over the view, where it never moved while the frame
  # was active.
  xdotool mousemove "$((vx + vw / 2))" "$((vy + vh / 2))"
  sleep 1
fi
kill "$cover"
wait "$cover" 2>/dev/null || true
cover=""
# Some ticks of the active frame.
sleep 1.5
type_and_check 3 "once the window over the main view had gone from under the resting pointer"

# The File menu opened from the keyboard (the frame stays active under a
# menu), and the pointer moves over the main view beside it, where the menu
# takes the motion, and rests there when the menu closes. The field keeps
# the focus again.
xdotool mousemove "$((px + 20))" "$((py + ph - 40))"
sleep 0.5
before=$(menu_windows)
xdotool key --clearmodifiers alt+f
wait_for 5 test -n "$(comm -13 <(echo "$before") <(menu_windows))" || die "the File menu did not open"
for step in 1 2 3; do
  xdotool mousemove "$((vx + vw * step / 4))" "$((vy + vh / 2))"
  sleep 0.3
done
sleep 1
xdotool key --clearmodifiers Escape
sleep 1.5
type_and_check 4 "after the pointer moved over the main view while the File menu was open"

exit_through_menu "$frame"
echo "PASS ($SMOKE_PHASE): with the pointer resting over another window over the main view, after that window went, and after the pointer moved over the main view while the File menu was open, the Stretch field kept the keyboard focus"
