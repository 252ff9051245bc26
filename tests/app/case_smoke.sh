#!/usr/bin/env bash
# Starts the real program on the generated tiny case under a virtual X server
# (Mesa's software OpenGL) with a fresh home folder: answers the language
# dialog, waits for the title that names the case's profile, presses Ctrl+S
# (which must leave man.raw alone), checks on a screenshot that the main view
# shows bone-coloured pixels where the mandible is and the fibula view (the
# right pane) where the fibula is, edits the main view with the
# mouse (a double click on the mandible leaves a picked point, one wheel
# notch zooms, a left drag turns the view: each changes the picture of the
# main view, taken with the pointer parked off the mandible), and that a
# sideways scroll changes neither view while a wheel notch zooms the fibula
# view; then that the
# File menu paints its items within a second and goes away when closed, that
# an enlarged window paints its new area within a second and that the idle
# program uses under a tenth of one core; closes the window through the File
# menu and checks for a clean exit (code 0, no process left, no toolkit
# assertion met and no GTK critical printed on the way). The program is
# killed by its process id when anything times out.
#
#   case_smoke.sh <trelvan program> <trelvan_casegen program> <data folder>
#
# Needs Xvfb, xdotool, xwd, ImageMagick (import, convert, compare) and sha256sum;
# fails when any is missing.
set -euo pipefail
# shellcheck source=tests/app/smoke_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/smoke_lib.sh"

program=${1:?usage: case_smoke.sh <trelvan> <trelvan_casegen> <data folder>}
casegen=${2:?usage: case_smoke.sh <trelvan> <trelvan_casegen> <data folder>}
data=${3:?usage: case_smoke.sh <trelvan> <trelvan_casegen> <data folder>}

need_tools "xvfb xdotool x11-apps imagemagick coreutils" Xvfb xdotool xwd import convert compare sha256sum
[ -x "$program" ] || fail "no program at $program"
[ -x "$casegen" ] || fail "no case generator at $casegen"

if smoke_outside trelvan-case-smoke; then
  smoke_rerun_with_tiny_tree "$0" "$program" "$casegen" "$data"
fi

# --- inside the virtual X server ---
smoke_inside
tree=$work/tree
raw=$tree/case/man.raw

# view_area <window id>: sets cx, cy, cw, ch to the middle of the main view
# (screen pixels).
view_area() {
  local geometry x y w h
  geometry=$(xdotool getwindowgeometry --shell "$1")
  x=$(sed -n 's/^X=//p' <<<"$geometry")
  y=$(sed -n 's/^Y=//p' <<<"$geometry")
  w=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
  h=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
  # The main view is the middle column, from 28 % of the width (up to a third
  # where the panel's column widens to its form) to 80 %.
  cx=$((x + w * 35 / 100)) cw=$((w * 43 / 100)) cy=$((y + h / 10)) ch=$((h * 8 / 10))
}

# bone_pixels <window id>: bone-coloured pixels (red over green over blue,
# warm, not white or grey) in the middle of the main view, counted on a
# screenshot sampled at one pixel in four along each axis. Where the mouse
# edits goes to $work/bone_at.txt (screen position): of the bone samples
# whose four neighbours are bone too, the one nearest the view's centre, so
# that a pick there meets the bone and not the edge of a thin part.
bone_pixels() {
  view_area "$1"
  import -window root "$work/shot.png" 2>/dev/null || return 1
  convert "$work/shot.png" -crop "${cw}x${ch}+${cx}+${cy}" +repage -sample 25% -depth 8 txt:- >"$work/samples.txt"
  awk -F'[(),:]+' -v cx="$cx" -v cy="$cy" -v cw="$cw" -v ch="$ch" 'NR > 1 { r = $4; g = $5; b = $6;
      if (r > 100 && r > g && g > b && r - b > 20) bone[$1 "," $2] = 1 }
    END { best = -1
      for (k in bone) { split(k, p, ",")
        if (!((p[1] - 1) "," p[2] in bone) || !((p[1] + 1) "," p[2] in bone) ||
            !(p[1] "," (p[2] - 1) in bone) || !(p[1] "," (p[2] + 1) in bone)) continue
        dx = p[1] * 4 - cw / 2; dy = p[2] * 4 - ch / 2; d = dx * dx + dy * dy
        if (best < 0 || d < best) { best = d; x = p[1]; y = p[2] } }
      if (best >= 0) print cx + x * 4, cy + y * 4 }' "$work/samples.txt" >"$work/bone_at.txt"
  awk -F'[(),]+' 'NR > 1 { r = $3; g = $4; b = $5; if (r > 100 && r > g && g > b && r - b > 20) n++ } END { print n + 0 }' \
    "$work/samples.txt"
}

# view_shot <file>: the main view's area of the screen.
view_shot() {
  import -window root -crop "${cw}x${ch}+${cx}+${cy}" +repage "$1" 2>/dev/null
}

# changed_after <before file> <what>: waits until the main view differs from
# the picture in the file (the pointer parked off the mandible), else fails.
changed_after() {
  local diff=0
  for _ in $(seq 1 20); do
    sleep 0.5
    xdotool mousemove "$((cx + 5))" "$((cy + 5))"
    view_shot "$work/after.png" || continue
    diff=$(compare -metric AE "$1" "$work/after.png" null: 2>&1 >/dev/null | cut -d' ' -f1) || true
    [ "${diff%.*}" -ge 20 ] 2>/dev/null && return 0
  done
  die "$2 did not change the main view ($diff pixels differ)"
}

# parked_shot <file>: the main view with the pointer off the mandible, once
# it has settled.
parked_shot() {
  xdotool mousemove "$((cx + 5))" "$((cy + 5))"
  sleep 1
  view_shot "$1" || die "no screenshot"
}

# pane_bone_pixels <window id> <from %> <to %>: bone-coloured pixels in a
# column of the window from and to the given percentages of its width (the
# fibula view is the right one), sampled as bone_pixels does.
pane_bone_pixels() {
  window_geometry "$1"
  local px=$((X + WIDTH * $2 / 100)) pw=$((WIDTH * ($3 - $2) / 100)) py=$((Y + HEIGHT / 10)) ph=$((HEIGHT * 8 / 10))
  import -window root "$work/pane.png" 2>/dev/null || return 1
  convert "$work/pane.png" -crop "${pw}x${ph}+${px}+${py}" +repage -sample 25% -depth 8 txt:- |
    awk -F'[(),]+' 'NR > 1 { r = $3; g = $4; b = $5; if (r > 100 && r > g && g > b && r - b > 20) n++ } END { print n + 0 }'
}

# window_geometry <window id>: sets X, Y, WIDTH and HEIGHT.
window_geometry() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
}

# grab_for_a_second <start>: screenshots (xwd, which grabs at once; the
# slow conversion comes later) one after the other into $work/grab-N.xwd,
# each started less than 1 s after <start> ($EPOCHREALTIME of the action).
grab_for_a_second() {
  local i=0
  rm -f "$work"/grab-*.xwd
  while awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { exit !(b - a < 1.0) }'; do
    xwd -root -silent >"$work/grab-$i.xwd" || return 1
    i=$((i + 1))
  done
}

# count_pixels <file> <dark|black> <w> <h> <x> <y>: pixels in that area of a
# screenshot that are darker than the toolkit's light background (text,
# frames), or pure black (the bare root window, where nothing has painted).
count_pixels() {
  local test='$3 < 110'
  [ "$2" = black ] && test='$3 + $4 + $5 == 0'
  local colours=(-colorspace Gray)
  [ "$2" = black ] && colours=()
  convert "$1" -crop "${3}x${4}+${5}+${6}" +repage "${colours[@]}" -depth 8 txt:- |
    awk -F'[(),]+' "NR > 1 && $test { n++ } END { print n + 0 }"
}

# some_grab <dark|black> <w> <h> <x> <y> <at least> <at most>: true when one
# of the grabs has a count within the bounds; the last grab looked at is
# kept as $work/shot.png.
some_grab() {
  local f n
  for f in "$work"/grab-*.xwd; do
    [ -f "$f" ] || continue
    n=$(count_pixels "$f" "$1" "$2" "$3" "$4" "$5")
    [ "$n" -ge "$6" ] && [ "$n" -le "$7" ] && return 0
    convert "$f" "$work/shot.png"
  done
  return 1
}

# differing_grab <base file> <w> <h> <x> <y> <at least> <at most>: true when
# one of the grabs differs from the base screenshot in that area by a number
# of pixels within the bounds; the last grab looked at is kept as
# $work/shot.png.
differing_grab() {
  local f n
  convert "$1" -crop "${2}x${3}+${4}+${5}" +repage "$work/base-area.png"
  for f in "$work"/grab-*.xwd; do
    [ -f "$f" ] || continue
    convert "$f" -crop "${2}x${3}+${4}+${5}" +repage "$work/grab-area.png"
    n=$(compare -metric AE "$work/base-area.png" "$work/grab-area.png" null: 2>&1 >/dev/null | cut -d' ' -f1) || true
    n=${n%.*}
    [ "${n:-0}" -ge "$6" ] && [ "${n:-0}" -le "$7" ] && return 0
    convert "$f" "$work/shot.png"
  done
  return 1
}

keep_shot() {
  cp "$work/shot.png" "${TMPDIR:-/tmp}/trelvan-case-smoke-failed.png" 2>/dev/null || true
  die "$1 (screenshot kept in ${TMPDIR:-/tmp}/trelvan-case-smoke-failed.png)"
}

before=$(sha256sum <"$raw")

start_program "$tree/bin/trelvan" "$raw"
answer_language_dialog

# The case named on the command line opens once the window is up.
frame=$(wait_window '^Trelvan - Current Profile Name : profile$' 90) || die "the case did not open (no profile title)"

# Ctrl+S is the framework's generic save: it must write nothing.
xdotool windowfocus --sync "$frame" 2>/dev/null || true
xdotool key --clearmodifiers ctrl+s
sleep 0.5
[ "$(sha256sum <"$raw")" = "$before" ] || die "Ctrl+S changed man.raw"

bone=0
cx=0 cy=0 cw=0 ch=0 bone_x="" bone_y=""
for _ in $(seq 1 20); do
  bone=$(bone_pixels "$frame") || bone=0
  [ "$bone" -ge 500 ] && break
  sleep 0.5
done
[ "$bone" -ge 500 ] || { cp "$work/shot.png" "${TMPDIR:-/tmp}/trelvan-case-smoke-failed.png" 2>/dev/null || true
  die "the main view shows no mandible ($bone bone-coloured samples; screenshot kept in ${TMPDIR:-/tmp}/trelvan-case-smoke-failed.png)"; }

fibula=0
for _ in $(seq 1 20); do
  fibula=$(pane_bone_pixels "$frame" 82 100) || fibula=0
  [ "$fibula" -ge 100 ] && break
  sleep 0.5
done
[ "$fibula" -ge 100 ] || { cp "$work/pane.png" "${TMPDIR:-/tmp}/trelvan-case-smoke-failed.png" 2>/dev/null || true
  die "the fibula view shows no fibula ($fibula bone-coloured samples; screenshot kept in ${TMPDIR:-/tmp}/trelvan-case-smoke-failed.png)"; }

view_area "$frame"
read -r bone_x bone_y <"$work/bone_at.txt" || true
[ -n "$bone_x" ] || die "no bone sample to edit at"
xdotool windowfocus --sync "$frame" 2>/dev/null || true

# A double click on the mandible picks a point there, which stays drawn.
parked_shot "$work/before.png"
xdotool mousemove "$bone_x" "$bone_y"
sleep 0.5
xdotool click --repeat 2 --delay 60 1
changed_after "$work/before.png" "a double click on the mandible"

# One wheel notch zooms.
parked_shot "$work/before.png"
xdotool click 4
changed_after "$work/before.png" "a wheel notch"

# A sideways scroll (buttons 6 and 7, a touchpad's horizontal wheel) turns
# no view: over the main view and over the fibula view three steps leave the
# picture as it was, while a wheel notch over the fibula view then zooms it.
# area_unchanged_after_sideways <x> <y> <w> <h> <what>: the pointer is
# parked in the middle of the area.
area_unchanged_after_sideways() {
  local area="${3}x${4}+${1}+${2}" n
  xdotool mousemove "$(($1 + $3 / 2))" "$(($2 + $4 / 2))"
  sleep 1
  import -window root -crop "$area" +repage "$work/side0.png" 2>/dev/null || die "no screenshot"
  xdotool click --repeat 3 --delay 50 6
  sleep 1.5
  import -window root -crop "$area" +repage "$work/side1.png" 2>/dev/null || die "no screenshot"
  n=$(compare -metric AE "$work/side0.png" "$work/side1.png" null: 2>&1 >/dev/null | cut -d' ' -f1) || true
  [ "${n%.*}" -lt 20 ] 2>/dev/null || die "a sideways scroll changed the $5 ($n pixels differ)"
}
area_unchanged_after_sideways "$cx" "$cy" "$cw" "$ch" "main view"
window_geometry "$frame"
fib_area=($((X + WIDTH * 82 / 100)) $((Y + HEIGHT / 10)) $((WIDTH * 16 / 100)) $((HEIGHT * 8 / 10)))
area_unchanged_after_sideways "${fib_area[@]}" "fibula view"
xdotool click 5
sleep 1.5
import -window root -crop "${fib_area[2]}x${fib_area[3]}+${fib_area[0]}+${fib_area[1]}" +repage "$work/side1.png" 2>/dev/null ||
  die "no screenshot"
n=$(compare -metric AE "$work/side0.png" "$work/side1.png" null: 2>&1 >/dev/null | cut -d' ' -f1) || true
[ "${n%.*}" -ge 20 ] 2>/dev/null || die "a wheel notch did not zoom the fibula view ($n pixels differ)"

# A left drag turns the view.
parked_shot "$work/before.png"
xdotool mousemove "$bone_x" "$bone_y" mousedown 1
for step in 1 2 3 4 5 6; do
  xdotool mousemove "$((bone_x + 15 * step))" "$((bone_y + 5 * step))"
  sleep 0.05
done
xdotool mouseup 1
changed_after "$work/before.png" "a left drag"

# The open File menu covers the top of the control panel below the menu bar:
# that area must change within a second, and be back as it was within a
# second of closing the menu.
window_geometry "$frame"
menu_area=(300 110 "$X" $((Y + 30)))
xdotool mousemove "$((X + WIDTH / 2))" "$((Y + HEIGHT - 20))"
sleep 1
xwd -root -silent >"$work/menu-base.xwd" || die "xwd failed"
xdotool windowfocus --sync "$frame" 2>/dev/null || true
xdotool key --clearmodifiers alt+f
grab_for_a_second "$EPOCHREALTIME" || die "xwd failed"
differing_grab "$work/menu-base.xwd" "${menu_area[@]}" 500 100000000 || keep_shot "the File menu was not painted within 1 s"
xdotool key --clearmodifiers Escape
grab_for_a_second "$EPOCHREALTIME" || die "xwd failed"
differing_grab "$work/menu-base.xwd" "${menu_area[@]}" 0 50 || keep_shot "the closed File menu stayed on screen for more than 1 s"

# Shrink the window, then enlarge it: the area it gains must not stay black.
xdotool windowsize "$frame" 900 650
sleep 1
start=$EPOCHREALTIME
xdotool windowsize "$frame" 1270 1000
grab_for_a_second "$start" || die "xwd failed"
window_geometry "$frame"
[ "$WIDTH" -ge 1200 ] && [ "$HEIGHT" -ge 950 ] || die "the window did not grow (${WIDTH}x${HEIGHT})"
new_area=($((WIDTH - 900 - 10)) $((HEIGHT - 650 - 10)) $((X + 900 + 5)) $((Y + 650 + 5)))
some_grab black "${new_area[@]}" 0 0 || keep_shot "the area gained by enlarging the window was not painted within 1 s"

# Nothing changes for 3 s: the program must stay nearly idle.
check_at_rest "the idle program"

exit_through_menu "$frame"
if pgrep -f -- "$tree/bin/trelvan" >/dev/null; then
  die "a program process is left over"
fi
[ "$(sha256sum <"$raw")" = "$before" ] || die "man.raw changed"
echo "PASS: opened the tiny case, drew the mandible ($bone bone-coloured samples) and the fibula ($fibula), picked, zoomed and turned it, ignored Ctrl+S, painted the File menu and the enlarged window at once, idled at $rest_ticks clock ticks in 3 s, exited cleanly"
