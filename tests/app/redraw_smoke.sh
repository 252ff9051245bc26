#!/usr/bin/env bash
# The 3-D views keep their pictures while the pointer is away from the frame
# (without a window manager the focus follows the pointer, so the frame is
# inactive and its view timers are stopped), on the generated tiny case under
# a virtual X server: after the frame is resized the main view shows the
# mandible again, and after another window covered the main view and went
# away, after the frame was unmapped and mapped again (a minimise and
# restore), and behind the program's own modal dialogs (File > Save the
# profile as and the message after it) the main view shows the same picture
# as before. A save keeps the frame-rate field as it was.
#
#   redraw_smoke.sh <trelvan program> <trelvan_casegen program> <data folder>
#
# Needs Xvfb, xdotool, xlogo (x11-apps) and ImageMagick (import, convert,
# compare); fails when any is missing.
set -euo pipefail
# shellcheck source=tests/app/smoke_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/smoke_lib.sh"

program=${1:?usage: redraw_smoke.sh <trelvan> <trelvan_casegen> <data folder>}
casegen=${2:?usage: redraw_smoke.sh <trelvan> <trelvan_casegen> <data folder>}
data=${3:?usage: redraw_smoke.sh <trelvan> <trelvan_casegen> <data folder>}

need_tools "xvfb xdotool x11-apps imagemagick" Xvfb xdotool xlogo import convert compare
[ -x "$program" ] || fail "no program at $program"
[ -x "$casegen" ] || fail "no case generator at $casegen"

if smoke_outside trelvan-redraw; then
  smoke_rerun_with_tiny_tree "$0" "$program" "$casegen" "$data"
fi

# --- inside the virtual X server ---
smoke_inside
tree=$work/tree
layout=$work/layout.txt
export TRELVAN_DUMP_LAYOUT=$layout
cover=""
trap 'smoke_kill_program; [ -z "$cover" ] || kill "$cover" 2>/dev/null || true' EXIT

# main_view_area <window id>: sets view_x, view_y, view_w, view_h to most of
# the main view (the middle column, 28 % to 80 % of the frame's width).
main_view_area() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  # shellcheck disable=SC2153
  view_x=$((X + WIDTH * 30 / 100)) view_w=$((WIDTH * 48 / 100)) view_y=$((Y + HEIGHT / 10)) view_h=$((HEIGHT * 8 / 10))
}

# bone_samples <file>: bone-coloured pixels (warm, not white or grey) in a
# screenshot, sampled at one pixel in four along each axis.
bone_samples() {
  convert "$1" -sample 25% -depth 8 txt:- |
    awk -F'[(),]+' 'NR > 1 { r = $3; g = $4; b = $5; if (r > 100 && r > g && g > b && r - b > 20) n++ } END { print n + 0 }'
}

# pixels_differing <a> <b>: pixels that differ by more than a little.
pixels_differing() {
  local n
  n=$(compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 >/dev/null | cut -d' ' -f1) || true
  echo "${n%.*}"
}

# away: the pointer in the screen's corner, outside the frame.
away() { xdotool mousemove 1275 1019; }

# same_picture_within <seconds> <reference> <what> [<crop>]: the main view's
# area (or the given part of it, "WxH+X+Y" within it) shows the reference
# picture again within the time, else fails.
same_picture_within() {
  local deadline=$((SECONDS + $1)) n=""
  local crop=${4:-${view_w}x${view_h}+0+0}
  convert "$2" -crop "$crop" +repage "$work/ref-part.png"
  while :; do
    view_shot "$work/now.png"
    convert "$work/now.png" -crop "$crop" +repage "$work/now-part.png"
    n=$(pixels_differing "$work/ref-part.png" "$work/now-part.png")
    [ "${n:-1000000}" -le 50 ] && return 0
    [ $SECONDS -lt "$deadline" ] || break
    sleep 0.3
  done
  cp "$work/now.png" "${TMPDIR:-/tmp}/trelvan-redraw-smoke-failed.png" 2>/dev/null || true
  die "$3: the main view did not show its picture again ($n pixels differ; screenshot kept in ${TMPDIR:-/tmp}/trelvan-redraw-smoke-failed.png)"
}

# cover_main_view <x> <y> <w> <h>: another window over that part of the
# screen, then gone again.
cover_main_view() {
  xlogo -geometry "${3}x${4}+${1}+${2}" &
  cover=$!
  wait_for 10 xdotool search --onlyvisible --class "^xlogo$" >/dev/null 2>&1 || die "the covering window did not appear"
  sleep 0.5
  kill "$cover"
  wait "$cover" 2>/dev/null || true
  cover=""
}

start_program "$tree/bin/trelvan" "$tree/case/man.raw"
answer_language_dialog
frame=$(wait_window '^Trelvan - Current Profile Name : profile$' 90) || die "the case did not open (no profile title)"
wait_for 30 test -s "$layout" || die "no layout dump in $layout"

# Wait with the pointer on the panel (the frame active, its timers running)
# until the main view shows the mandible and has stopped changing.
eval "$(xdotool getwindowgeometry --shell "$frame")"
frame_w=$WIDTH frame_h=$HEIGHT
xdotool mousemove "$((X + 20))" "$((Y + HEIGHT - 40))"
main_view_area "$frame"
deadline=$((SECONDS + 60))
view_shot "$work/ref.png"
quiet=0
while [ $quiet -lt 4 ]; do
  [ $SECONDS -lt $deadline ] || die "the main view did not settle"
  sleep 0.5
  view_shot "$work/now.png"
  if [ "$(bone_samples "$work/now.png")" -ge 500 ] && [ "$(pixels_differing "$work/ref.png" "$work/now.png")" -eq 0 ]; then
    quiet=$((quiet + 1))
  else
    quiet=0
  fi
  cp "$work/now.png" "$work/ref.png"
done
away
sleep 1
view_shot "$work/ref.png"

# 1. The frame resized with the pointer away: the main view draws the
# mandible at its new size, and at its old size the picture it had.
xdotool windowsize "$frame" 1000 760
sleep 0.2
main_view_area "$frame"
deadline=$((SECONDS + 3))
bone=0
until [ "$bone" -ge 300 ]; do
  [ $SECONDS -lt $deadline ] || { cp "$work/now.png" "${TMPDIR:-/tmp}/trelvan-redraw-smoke-failed.png" 2>/dev/null || true
    die "resized, the main view shows no mandible ($bone bone-coloured samples; screenshot kept in ${TMPDIR:-/tmp}/trelvan-redraw-smoke-failed.png)"; }
  sleep 0.3
  view_shot "$work/now.png"
  bone=$(bone_samples "$work/now.png")
done
xdotool windowsize "$frame" "$frame_w" "$frame_h"
main_view_area "$frame"
same_picture_within 3 "$work/ref.png" "resized back"

# 2. Another window over the middle of the main view, then gone.
cover_main_view "$((view_x + view_w / 4))" "$((view_y + view_h / 4))" "$((view_w / 2))" "$((view_h / 2))"
same_picture_within 3 "$work/ref.png" "uncovered"

# 3. Minimised and restored.
xdotool windowunmap --sync "$frame"
sleep 0.5
xdotool windowmap --sync "$frame"
away
same_picture_within 3 "$work/ref.png" "mapped again"

# 4. A left drag turns the view: the frame-rate field shows the rate of its
# frames. Then the new picture is the one to keep.
fps_shot "$work/fps-start.png"
# The pointer moves every 20 ms, so that every turn of the main view has a
# new picture to draw: a turn without one ends the run of frames.
drag=(mousemove "$((view_x + view_w / 2))" "$((view_y + view_h / 2))" mousedown 1)
for step in $(seq 1 30); do
  drag+=(sleep 0.02 mousemove "$((view_x + view_w / 2 + 4 * step))" "$((view_y + view_h / 2 + step))")
done
xdotool "${drag[@]}" mouseup 1
xdotool mousemove "$((X + 20))" "$((Y + frame_h - 40))"
sleep 1.5
away
# The marker of the point under the pointer shows the pick of the frame
# before: one more frame (the view covered and uncovered) brings it to rest.
cover_main_view "$((view_x + view_w / 4))" "$((view_y + view_h / 4))" "$((view_w / 2))" "$((view_h / 2))"
sleep 1
view_shot "$work/ref.png"
fps_shot "$work/fps-ref.png"
[ "$(pixels_differing "$work/fps-start.png" "$work/fps-ref.png")" -gt 0 ] || die "the drag showed no frame rate"

# 5. File > Save the profile as: the name dialog and then the message after
# it are in front of the frame; a window covering the lower part of the main
# view and going away leaves that part drawn as before.
lower=(0 $((view_h * 3 / 4)) "$view_w" $((view_h / 4)))
lower_crop="${lower[2]}x${lower[3]}+${lower[0]}+${lower[1]}"
xdotool windowfocus --sync "$frame" 2>/dev/null || true
xdotool key --clearmodifiers alt+f
sleep 0.5
xdotool key --clearmodifiers Return
name_dialog=$(wait_window '^Dialog$' 20) || die "File > Save the profile as asked no name"
away
cover_main_view "$((view_x + lower[0]))" "$((view_y + lower[1]))" "${lower[2]}" "${lower[3]}"
same_picture_within 3 "$work/ref.png" "behind the profile-name dialog" "$lower_crop"
xdotool windowfocus --sync "$name_dialog" 2>/dev/null || true
xdotool type --delay 20 plan2
xdotool key --clearmodifiers Return
box=$(wait_window '^RZBasicFramework$' 20) || die "no message after Save the profile as"
away
cover_main_view "$((view_x + lower[0]))" "$((view_y + lower[1]))" "${lower[2]}" "${lower[3]}"
same_picture_within 3 "$work/ref.png" "behind the message after the save" "$lower_crop"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers Return
wait_for 5 bash -c "! xdotool search --onlyvisible --name '^RZBasicFramework$' >/dev/null 2>&1" || die "the message did not close"
[ -s "$tree/case/plan2.ini" ] || die "Save the profile as wrote no plan2.ini"
away
same_picture_within 3 "$work/ref.png" "after the save"
# With the pointer back on the panel (the frame active, its timers running),
# the main view draws once more (it is covered and uncovered): the
# frame-rate field still shows the rate from before the save.
xdotool mousemove "$((X + 20))" "$((Y + frame_h - 40))"
sleep 0.5
cover_main_view "$((view_x + lower[0]))" "$((view_y + lower[1]))" "${lower[2]}" "${lower[3]}"
same_picture_within 3 "$work/ref.png" "uncovered after the save" "$lower_crop"
sleep 1
fps_shot "$work/fps-now.png"
n=$(pixels_differing "$work/fps-ref.png" "$work/fps-now.png")
[ "$n" -eq 0 ] || { cp "$work/fps-now.png" "${TMPDIR:-/tmp}/trelvan-redraw-smoke-failed.png" 2>/dev/null || true
  die "the frame-rate field changed with the save ($n pixels differ; kept in ${TMPDIR:-/tmp}/trelvan-redraw-smoke-failed.png)"; }

exit_through_menu "$frame"
echo "PASS: with the pointer away the main view showed its picture again after a resize, a covering window, an unmap and map and behind the save dialogs; the save kept the frame-rate field"
