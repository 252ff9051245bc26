#!/usr/bin/env bash
# Starts the real program under a virtual X server of 1920x1080 with a fresh
# home folder, answers the language dialog (Japanese, the preselected
# choice), waits for the main window, checks that in the prepared window of
# 1240x900 and in a window of a maximised window's size every shown control
# lies inside the panel's pane and the form needs no horizontal scrolling
# (from the panel's layout dump), closes the window through the File menu and
# checks for a clean exit (code 0, no process left); then the same in
# English, on a desktop that knows no web browser, where Help > Usage(Web)
# shows one message box and the toolkit logs nothing about it. Last, on a
# small screen of 900x600 (where the panel scrolls), a wheel notch over a
# slider scrolls the panel by at least a row of controls and leaves the
# slider as it was; Ctrl+Down with a panel field focused (a
# line step of the panel's scroll bar) scrolls it as far as the notch, and
# line steps stop exactly at the form's bottom and top edges, with the
# toolkit's animations off and again, in a second start, on; with the
# panel scrolled to the right, dragging the
# splitter until the panel's pane is a little narrower than the form hides
# no more of the form than it overflows the pane (the controls' left edges
# in view), and widening it until the form fits scrolls it back to its left
# edge. No toolkit assertion may be met and GTK must print no criticals.
#
#   window_smoke.sh <path of the trelvan program>
#
# Needs Xvfb, xdotool and ImageMagick (import, compare); fails when any
# is missing.
set -euo pipefail
# shellcheck source=tests/app/smoke_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/smoke_lib.sh"

program=${1:?usage: window_smoke.sh <trelvan program>}

need_tools "xvfb xdotool imagemagick" Xvfb xdotool import compare
[ -x "$program" ] || fail "no program at $program"

if smoke_outside trelvan-smoke; then
  (SMOKE_SCREEN=1920x1080 SMOKE_PHASE=fit smoke_rerun_in_xvfb "$0" "$program") || exit $?
  SMOKE_SCREEN=900x600 SMOKE_PHASE=wheel smoke_rerun_in_xvfb "$0" "$program"
fi

# --- inside the virtual X server ---
smoke_inside
layout=$work/layout.txt
export TRELVAN_DUMP_LAYOUT=$layout

# pane_taller, pane_shorter <pixels>: the layout dump shows the pane taller
# (shorter) than that.
pane_taller() { [ -f "$layout" ] && [ "$(awk '$1 == 0 { print $5 }' "$layout")" -gt "$1" ]; }
pane_shorter() { [ -f "$layout" ] && [ "$(awk '$1 == 0 { print $5 }' "$layout")" -lt "$1" ]; }
# rect <id>: "x y width height" of a control in the layout dump.
rect() { awk -v id="$1" '$1 == id { print $2, $3, $4, $5; exit }' "$layout"; }
# shot <id> <file>: a screenshot of a control, but for what the pane's
# scroll bar may cover.
shot() {
  local x y w h pane_x pane_w
  read -r x y w h <<<"$(rect "$1")"
  read -r pane_x _ pane_w _ <<<"$(rect 0)"
  w=$((w < pane_x + pane_w - 20 - x ? w : pane_x + pane_w - 20 - x))
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$2" 2>/dev/null
}

# panel_fits <frame> <language>
panel_fits() {
  # The prepared window (no window manager here maximises it) shows the
  # whole form: every control inside the pane and no horizontal scrolling.
  wait_for 30 test -f "$layout" || die "$2: no layout dump of the panel"
  sleep 1
  local geometry pane_w form_w outside
  geometry=$(xdotool getwindowgeometry "$1" | awk '/Geometry/ { print $2 }')
  [ "$geometry" = 1240x900 ] || die "$2: the window is $geometry, not prepared at 1240x900"
  read -r _ _ _ pane_w _ _ _ form_w _ <<<"$(head -n 1 "$layout")"
  [ "$form_w" -le "$pane_w" ] || die "$2: at 1240x900 the form ($form_w pixels) is wider than the panel's pane ($pane_w)"
  outside=$(awk 'NR == 1 { x0 = $2; y0 = $3; x1 = $2 + $4; y1 = $3 + $5; next }
    $2 < x0 || $3 < y0 || $2 + $4 > x1 || $3 + $5 > y1 { printf "%s ", $1 }' "$layout")
  [ -z "$outside" ] || die "$2: controls outside the panel's pane at 1240x900: $outside ($(head -n 1 "$layout"))"

  # A maximised window on a 1920x1080 desktop, below its title bar.
  xdotool windowsize "$1" 1920 1000
  wait_for 30 pane_taller 900 || die "$2: no layout dump of the panel in the large window"
  sleep 1
  local outside
  outside=$(awk 'NR == 1 { x0 = $2; y0 = $3; x1 = $2 + $4; y1 = $3 + $5; next }
    $2 < x0 || $3 < y0 || $2 + $4 > x1 || $3 + $5 > y1 { printf "%s ", $1 }' "$layout")
  [ -z "$outside" ] || die "$2: controls outside the panel's pane at 1920x1000: $outside ($(head -n 1 "$layout"))"
}

# wheel_scrolls_panel: a wheel notch over the MaxTH slider moves the panel
# by at least a row of controls (the height of a button) and does not move
# the slider.
wheel_scrolls_panel() {
  wait_for 30 pane_shorter 600 || die "no layout dump of the panel on the small screen"
  sleep 1
  local pane_x pane_y sx sy sw sh row y_after
  read -r pane_x pane_y _ _ <<<"$(rect 0)"
  read -r sx sy sw sh <<<"$(rect 1032)"
  read -r _ _ _ row <<<"$(rect 1002)"
  xdotool mousemove $((pane_x + 2)) $((pane_y + 2))
  sleep 0.5
  shot 1032 "$work/slider0.png"
  xdotool mousemove $((sx + sw / 2)) $((sy + sh / 2))
  sleep 0.3
  xdotool click 5
  slider_moved() { [ "$(rect 1032 | cut -d' ' -f2)" -lt "$sy" ]; }
  wait_for 10 slider_moved || die "a wheel notch over the panel did not scroll it"
  xdotool mousemove $((pane_x + 2)) $((pane_y + 2))
  sleep 0.5
  y_after=$(rect 1032 | cut -d' ' -f2)
  [ $((sy - y_after)) -ge "$row" ] || die "a wheel notch scrolled the panel by $((sy - y_after)) pixels, less than a row ($row)"
  shot 1032 "$work/slider1.png"
  local changed
  changed=$(compare -metric AE "$work/slider0.png" "$work/slider1.png" null: 2>&1) || true
  [ "${changed%.*}" = 0 ] || die "the wheel that scrolled the panel moved the MaxTH slider ($changed pixels differ)"
  wheel_step=$((sy - y_after))
}

# form_top, form_bottom, pane_top, pane_bottom: from the layout dump.
form_top() { awk '$1 == 0 { print $7; exit }' "$layout"; }
form_bottom() { awk '$1 == 0 { print $7 + $9; exit }' "$layout"; }
pane_top() { awk '$1 == 0 { print $3; exit }' "$layout"; }
pane_bottom() { awk '$1 == 0 { print $3 + $5; exit }' "$layout"; }

# line_step <key> <what>: presses Ctrl with an arrow key (ctrl+Down, ctrl+Up)
# and waits until the form lies where a line step takes it: a wheel notch
# further, but no further than where the form's bottom edge meets the pane's
# (its top edge the pane's). Waits on the layout dump, whatever the toolkit
# takes to animate the step.
line_step() {
  local top expected end
  top=$(form_top)
  if [ "$1" = ctrl+Down ]; then
    end=$(($(pane_bottom) - $(form_bottom) + top))
    expected=$((top - wheel_step > end ? top - wheel_step : end))
  else
    end=$(pane_top)
    expected=$((top + wheel_step < end ? top + wheel_step : end))
  fi
  xdotool key --clearmodifiers "$1"
  form_at() { [ "$(form_top)" -eq "$expected" ]; }
  wait_for 5 form_at ||
    die "$2: $1 took the form's top edge from $top to $(form_top), not to $expected (a wheel notch is $wheel_step pixels; $(head -n 1 "$layout"))"
}

# keys_step_panel <what>: with a field of the panel focused, Ctrl+Down (a
# line step of the panel's scroll bar) scrolls the panel as far as a wheel
# notch, line steps end exactly where the form's bottom edge meets the
# pane's, and Ctrl+Up steps back to its top edge.
keys_step_panel() {
  click_control 1051
  sleep 0.5
  line_step ctrl+Down "$1"
  local n=0
  while [ "$(form_bottom)" -gt "$(pane_bottom)" ]; do
    [ $((n += 1)) -le 40 ] || die "$1: 40 line steps did not reach the form's bottom edge"
    line_step ctrl+Down "$1"
  done
  while [ "$(form_top)" -lt "$(pane_top)" ]; do
    [ $((n += 1)) -le 80 ] || die "$1: 40 line steps did not reach the form's top edge"
    line_step ctrl+Up "$1"
  done
}

# gtk_animations <true|false>: the toolkit's setting for the next start of
# the program, as a desktop's reduce-animation setting gives it.
gtk_animations() {
  mkdir -p "$work/home/.config/gtk-3.0"
  printf '[Settings]\ngtk-enable-animations=%s\n' "$1" >"$work/home/.config/gtk-3.0/settings.ini"
}

# form_left: the form's left edge on screen (it lies left of the pane's
# when the panel is scrolled to the right).
form_left() { awk '$1 == 0 { print $6; exit }' "$layout"; }

# drag_sash_to <pixels>: drags the splitter bar right of the panel until the
# panel's pane is that wide, and waits for the layout dump to show it.
drag_sash_to() {
  local pane_x pane_y pane_w pane_h
  read -r pane_x pane_y pane_w pane_h <<<"$(rect 0)"
  local y=$((pane_y + pane_h / 2))
  xdotool mousemove $((pane_x + pane_w + 3)) "$y"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.2
  xdotool mousemove $((pane_x + pane_w + 3 + ($1 - pane_w) / 2)) "$y"
  sleep 0.2
  xdotool mousemove $((pane_x + $1 + 3)) "$y"
  sleep 0.3
  xdotool mouseup 1
  pane_is() { [ "$(rect 0 | cut -d' ' -f3)" -eq "$1" ]; }
  wait_for 10 pane_is "$1" || die "dragging the splitter made the panel's pane $(rect 0 | cut -d' ' -f3) pixels wide, not $1"
  sleep 1 # the scroll bars settle
}

# widening_unscrolls_panel: scrolled to the right in the narrow pane, the
# panel keeps no more of its offset than the widened pane needs.
widening_unscrolls_panel() {
  local pane_x pane_y pane_w form_w margin left hidden
  read -r _ pane_x pane_y pane_w _ _ _ form_w _ <<<"$(head -n 1 "$layout")"
  if [ -z "$form_w" ] || [ "$form_w" -le $((pane_w + 40)) ]; then
    die "the form (${form_w:-no} pixels) does not overflow the pane ($pane_w pixels) on the small screen"
  fi
  margin=$(($(rect 1055 | cut -d' ' -f1) - pane_x)) # the form's left margin
  [ "$(form_left)" -eq "$pane_x" ] || die "the panel is scrolled sideways before the test ($(head -n 1 "$layout"))"
  xdotool mousemove $((pane_x + 2)) $((pane_y + 2))
  sleep 0.3
  for _ in 1 2 3 4 5 6 7 8 9 10; do xdotool click 7; done
  scrolled() { [ "$(form_left)" -le $((pane_x - 40)) ]; }
  wait_for 10 scrolled || die "the wheel did not scroll the panel to the right ($(head -n 1 "$layout"))"

  # Four pixels of the form's empty right margin do not fit.
  drag_sash_to $((form_w - 4))
  hidden=$((pane_x - $(form_left)))
  [ "$hidden" -le 4 ] || die "in a pane 4 pixels narrower than the form the panel stays scrolled by $hidden pixels"
  left=$(($(rect 1055 | cut -d' ' -f1) - pane_x))
  [ "$left" -ge 0 ] || die "in a pane 4 pixels narrower than the form the controls' left edges are hidden ($left)"

  # The whole form fits.
  drag_sash_to $((form_w + 40))
  [ "$(form_left)" -eq "$pane_x" ] || die "the form fits its pane but stays scrolled by $((pane_x - $(form_left))) pixels"
  left=$(($(rect 1055 | cut -d' ' -f1) - pane_x))
  [ "$left" -eq "$margin" ] || die "the form fits its pane but its controls start $left pixels from its edge, not $margin"
}

# no_browser_desktop: a path without programs (no xdg-open) in
# "$work/no-path" and in "$work/share" the system's shared data but for its
# applications, so the desktop knows no web browser whatever is installed.
no_browser_desktop() {
  mkdir -p "$work/no-path" "$work/share"
  local d
  for d in /usr/local/share/* /usr/share/*; do
    [ "${d##*/}" = applications ] || [ -e "$work/share/${d##*/}" ] || ln -s "$d" "$work/share/"
  done
}

# usage_page_unopened <frame>: on that desktop Help > Usage(Web) shows one
# information box (OK closes it) and the toolkit's own complaint stays off
# the terminal.
usage_page_unopened() {
  local box
  box=$(menu_window "$1" alt+h '^RZBasicFramework$' 5) || die "with no web browser, Help > Usage(Web) showed no message"
  press_return_until_gone "$box" '^RZBasicFramework$'
  sleep 1
  ! xdotool search --onlyvisible --name '^RZBasicFramework$' >/dev/null 2>&1 ||
    die "the message about the usage page did not close with OK, or another came"
  ! grep -q 'Failed to open URL' "$log" || die "the failed usage page was also logged by the toolkit"
}

userIni="$work/home/Documents/RZApp/Trelvan/user.ini"
if [ "$SMOKE_PHASE" = wheel ]; then
  # Animations off: the toolkit makes a line step at once.
  gtk_animations false
  start_program "$program"
  frame=$(wait_window '^Trelvan ver ' 30) || die "no main window on the small screen"
  wheel_scrolls_panel
  keys_step_panel "animations off"
  widening_unscrolls_panel
  exit_through_menu "$frame"
  # Animations on: the toolkit moves the bar there over a few frames.
  gtk_animations true
  rm -f "$layout"
  start_program "$program"
  frame=$(wait_window '^Trelvan ver ' 30) || die "no main window on the small screen with animations on"
  wait_for 30 pane_shorter 600 || die "no layout dump of the panel on the small screen with animations on"
  keys_step_panel "animations on"
  exit_through_menu "$frame"
  echo "PASS: a wheel notch and a line step scroll the panel by a row with animations off and on, line steps end at the form's edges, the wheel leaves the sliders alone; a widened pane scrolls the panel back"
  exit 0
fi

start_program "$program"
answer_language_dialog

frame=$(wait_window '^Trelvan ver ' 30) || die "no main window"

grep -q '^Lang=JP' "$userIni" 2>/dev/null || fail "the language choice was not stored in $userIni"
[ -d "$work/home/Documents/RZApp/Trelvan/log" ] || fail "no log folder"

panel_fits "$frame" Japanese
exit_through_menu "$frame"

sed -i 's/^Lang=JP/Lang=EN/' "$userIni"
rm -f "$layout"
no_browser_desktop
start_program env PATH="$work/no-path" XDG_DATA_DIRS="$work/share" "$program"
frame=$(wait_window '^Trelvan ver ' 30) || die "no main window in English"
panel_fits "$frame" English
usage_page_unopened "$frame"
exit_through_menu "$frame"
echo "PASS: started, answered the language dialog, showed its window with the whole panel in Japanese and English, said that no web browser opened the usage page, and exited cleanly"
