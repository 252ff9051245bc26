#!/usr/bin/env bash
# The keyboard focus stays in a panel field when the user comes back to the
# frame with the pointer resting over the main view, on the generated tiny
# case under a virtual X server without a window manager (the focus follows
# the pointer): a digit typed into the Stretch field, the pointer onto
# another window lying over the main view (the frame inactive), that window
# gone (the frame active again, the pointer over the view without having
# moved in the frame), and the next digit lands in the field, not in the
# view; then the File menu opened from the keyboard, the pointer moved over
# the main view beside it (the frame stays active under a menu) and the
# menu closed, and the next digit lands in the field too. The program ends
# through File > Exit with no toolkit assertion, GTK critical or warning.
#
#   focus_smoke.sh <trelvan program> <trelvan_casegen program> <data folder>
#
# Needs Xvfb, xdotool, xlogo (x11-apps) and xclip; fails when any is
# missing.
set -euo pipefail
# shellcheck source=tests/app/smoke_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/smoke_lib.sh"

usage="usage: focus_smoke.sh <trelvan> <trelvan_casegen> <data folder>"
program=${1:?$usage}
casegen=${2:?$usage}
data=${3:?$usage}

need_tools "xvfb xdotool x11-apps xclip" Xvfb xdotool xlogo xclip
[ -x "$program" ] || fail "no program at $program"
[ -x "$casegen" ] || fail "no case generator at $casegen"

if smoke_outside trelvan-focus; then
  smoke_rerun_with_tiny_tree "$0" "$program" "$casegen" "$data"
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

# The pointer onto another window over the main view, which then goes away:
# the pointer rests over the view, where it never moved while the frame was
# active.
xlogo -geometry "$((vw / 2))x$((vh / 2))+$((vx + vw / 4))+$((vy + vh / 4))" &
cover=$!
wait_for 10 xdotool search --onlyvisible --class "^xlogo$" >/dev/null 2>&1 || die "the covering window did not appear"
xdotool mousemove "$((vx + vw / 2))" "$((vy + vh / 2))"
sleep 1
kill "$cover"
wait "$cover" 2>/dev/null || true
cover=""
# Some ticks of the active frame.
sleep 1.5

xdotool type --delay 50 2
sleep 0.3
now=$(field_text)
[ "$now" = "${typed}2" ] ||
  die "back in the frame with the pointer resting over the main view, a digit typed did not reach the Stretch field (it holds \"$now\", not \"${typed}2\"): the field lost the keyboard focus"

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
typed=$now
xdotool type --delay 50 3
sleep 0.3
now=$(field_text)
[ "$now" = "${typed}3" ] ||
  die "after the pointer moved over the main view while the File menu was open, a digit typed did not reach the Stretch field (it holds \"$now\", not \"${typed}3\"): the field lost the keyboard focus"

exit_through_menu "$frame"
echo "PASS: back in the frame with the pointer resting over the main view, and after it moved there while the File menu was open, the Stretch field kept the keyboard focus"
