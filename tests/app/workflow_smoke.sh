#!/usr/bin/env bash
# The whole planning workflow through the real window on the generated tiny
# case, under a virtual X server with Mesa's software OpenGL: opens the case,
# turns the main view to the bottom preset, picks four lower-border points
# (Step1), draws two cutting planes across the rami with right drags (Step2),
# double-clicks three reference points so that two segments are arranged
# (Step3), measures from ramus to ramus with two right clicks that each jump
# there and click at once, unlinks and links again the segment ends at the
# chin and fits the outer ends to the cutting planes through the segment-end
# menu (a right click on a selected end), and switches the shape error on until the report
# appears (Step4); each step is checked in the profile the program writes.
# Then it exports the fibula and the pre-operative mandible as STL files
# (closed surfaces, says admesh), saves the profile under a new name, exits,
# starts again without a case, opens that profile through the File menu and
# checks that the plan comes back with the same report (copied through the
# panel's clipboard button) and that closing it leaves the profile as it was.
# Each run of the program must meet no toolkit assertion and print no GTK
# critical (smoke_lib.sh). The controls are found
# through the panel's layout dump (TRELVAN_DUMP_LAYOUT), the bone on a
# screenshot, and every pick waits until the main view has drawn (its
# picture or the frame-rate field changes) and then stayed quiet.
#
#   workflow_smoke.sh <trelvan program> <trelvan_casegen program> <data folder>
#
# Needs Xvfb, xdotool, ImageMagick (import, convert, compare), xclip and
# admesh; fails when any is missing.
set -euo pipefail
# shellcheck source=tests/app/smoke_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/smoke_lib.sh"

program=${1:?usage: workflow_smoke.sh <trelvan> <trelvan_casegen> <data folder>}
casegen=${2:?usage: workflow_smoke.sh <trelvan> <trelvan_casegen> <data folder>}
data=${3:?usage: workflow_smoke.sh <trelvan> <trelvan_casegen> <data folder>}

need_tools "xvfb xdotool imagemagick xclip admesh" Xvfb xdotool import convert compare xclip admesh
[ -x "$program" ] || fail "no program at $program"
[ -x "$casegen" ] || fail "no case generator at $casegen"

if smoke_outside trelvan-workflow; then
  smoke_rerun_with_tiny_tree "$0" "$program" "$casegen" "$data"
fi

# --- inside the virtual X server ---
smoke_inside
tree=$work/tree
case_dir=$tree/case
layout=$work/layout.txt
export TRELVAN_DUMP_LAYOUT=$layout

start_program "$tree/bin/trelvan" "$case_dir/man.raw"
answer_language_dialog
frame=$(wait_window '^Trelvan - Current Profile Name : profile$' 90) || die "the case did not open (no profile title)"
xdotool windowsize "$frame" 1280 1000
wait_for 30 layout_tall || die "no layout dump of the enlarged panel in $layout"
view_x=$(($(head -n 1 "$layout" | cut -d' ' -f4) + 10))
view_w=600
read -r view_y view_h <<<"$(awk '$1 == 0 { print $3, $5; exit }' "$layout")"

# The bottom preset shows the lower border: the arch with its two rami.
click_control 1019
drawn
import -window root "$work/shot.png"

read -r left right <<<"$(bone_runs 520)"
[ -n "${right:-}" ] || die "no two rami in the main view at row 520: $(bone_runs 520)"
read -r left2 right2 <<<"$(bone_runs 620)"
[ -n "${right2:-}" ] || die "no two rami in the main view at row 620"

# Step1: four lower-border points fit the plane, which is saved.
click_control 1037
pick "$left" 520
pick "$right" 520
pick "$left2" 620
pick "$right2" 620
profile=$case_dir/profile.ini
step1_saved() { [ -f "$profile" ] && [ "$(profile_value "$profile" MAN_PALNE def_pts_num)" = 4 ]; }
wait_for 20 step1_saved || die "Step1 did not save four points"
norm=$(profile_value "$profile" MAN_PALNE plane_norm)
[ "$norm" != '0.000000\0.000000\0.000000' ] || die "Step1 fitted no plane"
click_control 1038

# Step2: a cutting plane across each ramus, drawn across the direction in
# which the arch runs on to the chin, so that the segment ends there can be
# fitted to them. The right drag that makes the first one goes on to adjust it, and the panel's radio buttons follow: "add"
# (1033) is cleared and "adjust" (1040) selected; a click on "add" then
# starts the second plane.
control_shot() {
  import -window root -crop "$(awk -v id="$1" '$1 == id { printf "%dx%d+%d+%d", $4, $5, $2, $3 }' "$layout")" +repage "$2" 2>/dev/null
}
click_control 1046
sleep 1
control_shot 1033 "$work/add0.png"
control_shot 1040 "$work/adjust0.png"
right_drag "$left" 450 60 60
# The panel repaints on its own tick, which a loaded machine may delay.
radios_switched() {
  control_shot 1033 "$work/add1.png"
  control_shot 1040 "$work/adjust1.png"
  differs "$work/add0.png" "$work/add1.png" && differs "$work/adjust0.png" "$work/adjust1.png"
}
wait_for 10 radios_switched ||
  die "the panel's Step2 radio buttons did not switch to adjust after the right drag made a plane"
click_control 1033
right_drag "$right" 450 -60 60
click_control 1046

# Step3: the reference points at both cuts and the chin arrange the segments.
import -window root "$work/shot.png"
chin=""
for row in $(seq 300 5 420); do
  read -r c rest <<<"$(bone_runs "$row")"
  if [ -n "${c:-}" ] && [ -z "${rest:-}" ]; then chin="$c $((row + 10))"; break; fi
done
[ -n "$chin" ] || die "no chin in the main view"
pick "$left" 450
# shellcheck disable=SC2086
pick $chin
pick "$right" 450
arranged() { [ "$(profile_value "$profile" SEGMENT seg_num)" = 2 ]; }
wait_for 20 arranged || die "Step3 arranged no segments"
# Two reference points at one place (a pick that missed the bone) would give
# a segment end without a direction.
! grep -q '^plane_norm_0[01]=0.000000\\0.000000\\0.000000$' "$profile" || die "Step3 arranged a segment end without a direction"
planes=$(profile_value "$profile" CUT_PALNE cut_plane_num)
[ "$planes" = 2 ] || die "Step2 defined $planes cutting planes, not two"

# Measure: two right clicks that each jump from the chin, where the view has
# drawn, to a ramus and click at once (as a tap or a quick click does, before
# any frame is drawn there) measure from ramus to ramus, not at the chin.
click_control 1049
for ramus in "$left2" "$right2"; do
  # shellcheck disable=SC2086
  xdotool mousemove $chin
  drawn
  xdotool mousemove "$ramus" 620 click 3
done
click_control 1049

# The segment-end menu: unlink the ends at the chin, fit the left end to its
# cutting plane (which saves the profile), link the chin ends again and fit
# the right end.
# segment_menu <x> <y> <item>: a double click selects the end nearest the
# mandible there; a right click on it opens the menu (seen as the area beside
# the pointer changing), whose item-th entry is chosen with the keys.
segment_menu() {
  local area="200x100+$(($1 + 5))+$(($2 + 5))"
  pick "$1" "$2"
  drawn
  import -window root -crop "$area" +repage "$work/menu0.png"
  xdotool click 3
  menu_shown() {
    import -window root -crop "$area" +repage "$work/menu1.png"
    local n
    n=$(compare -metric AE "$work/menu0.png" "$work/menu1.png" null: 2>&1) || true
    [ "${n%.*}" -gt 2000 ] 2>/dev/null
  }
  wait_for 20 menu_shown || die "a right click on the selected segment end at $1 $2 showed no menu"
  for _ in $(seq 1 "$3"); do
    xdotool key --clearmodifiers Down
    sleep 0.1
  done
  xdotool key --clearmodifiers Return
}
# fitted <segment> <end> <plane>
fitted() { [ "$(profile_value "$profile" "SEG_0$1" "fit_cut_plane_0$2")" = "$3" ]; }
# chin_links: the saved links of the two ends at the chin (end 1 of segment 0
# and end 0 of segment 1), each the linked segment or -1.
chin_links() {
  echo "$(profile_value "$profile" SEG_00 linked_seg_01) $(profile_value "$profile" SEG_01 linked_seg_00)"
}
[ "$(chin_links)" = "1 0" ] || die "the arrangement did not link the chin ends: $(chin_links)"
# shellcheck disable=SC2086
segment_menu $chin 2
segment_menu "$left" 450 3
wait_for 20 fitted 0 0 0 || die "Link to the cutting plane did not fit the left end (saved fit: $(profile_value "$profile" SEG_00 fit_cut_plane_00))"
[ "$(chin_links)" = "-1 -1" ] || die "Unlink with the neighbor segment left the chin ends linked: $(chin_links)"
# shellcheck disable=SC2086
segment_menu $chin 1
segment_menu "$right" 450 3
wait_for 20 fitted 1 1 1 || die "Link to the cutting plane did not fit the right end (saved fit: $(profile_value "$profile" SEG_01 fit_cut_plane_01))"
[ "$(chin_links)" = "1 0" ] || die "Link to the neighbor segment did not link the chin ends: $(chin_links)"

# Step4: the shape error is switched on; its report appears.
click_control 1034
import -window root -crop "$(awk '$1 == 1030 { printf "%dx%d+%d+%d", $4, $5, $2, $3 }' "$layout")" +repage "$work/report0.png"
report_shown() {
  import -window root -crop "$(awk '$1 == 1030 { printf "%dx%d+%d+%d", $4, $5, $2, $3 }' "$layout")" +repage "$work/report1.png"
  differs "$work/report0.png" "$work/report1.png"
}
wait_for 60 report_shown || die "no shape-error report"

# The report as the panel's copy button puts it on the clipboard, once two
# copies in a row agree.
copied_report() {
  click_control 1045
  timeout 5 xclip -o -selection clipboard >"$work/copy1.txt" 2>/dev/null || return 1
  [ -s "$work/copy1.txt" ] && cmp -s "$work/copy0.txt" "$work/copy1.txt" && return 0
  cp "$work/copy1.txt" "$work/copy0.txt"
  return 1
}
: >"$work/copy0.txt"
wait_for 30 copied_report || die "the copy button put no report on the clipboard"
cp "$work/copy1.txt" "$work/report-before.txt"

# answer_message: waits for the program's message box, presses OK (Return)
# and waits until the box is gone.
answer_message() {
  local box=""
  box=$(wait_window '^RZBasicFramework$' 60) || die "no message box"
  gone() { ! xdotool search --onlyvisible --name '^RZBasicFramework$' 2>/dev/null | grep -qx "$box"; }
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    xdotool key --clearmodifiers Return
    wait_for 3 gone && return 0
  done
  die "the message box did not close"
}

# stl_closed <file>: admesh finds facets and none with an open edge.
stl_closed() {
  admesh "$1" 2>&1 | awk '/^Number of facets/ { n = $5 }
    /^Facets with [123] disconnected/ { open += $(NF - 1) } END { exit !(n > 0 && open == 0) }'
}

# The export buttons lie below the panel's visible part: the wheel over the
# panel's margin (not over an edit, which takes the wheel itself) scrolls
# them into view, and the layout dump follows.
read -r pane_x pane_y pane_h <<<"$(awk '$1 == 0 { print $2, $3, $5 }' "$layout")"
exports_visible() {
  awk -v bottom=$((pane_y + pane_h)) '$1 == 1042 { found = 1; ok = ($3 + $5 <= bottom) } END { exit !(found && ok) }' "$layout"
}
scroll_down() {
  exports_visible && return 0
  xdotool mousemove $((pane_x + 5)) $((pane_y + pane_h / 2)) click 5
  return 1
}
wait_for 20 scroll_down || die "the export buttons never scrolled into view"

# Each export tells that the program is no diagnostic device, writes the
# file into the case folder and tells the result.
for export in "1010 fib.stl" "1042 man_preope.stl"; do
  read -r button file <<<"$export"
  rm -f "$case_dir/$file"
  click_control "$button"
  answer_message
  answer_message
  [ -s "$case_dir/$file" ] || die "no $file in the case folder after the export"
  stl_closed "$case_dir/$file" || die "$file is not a closed surface: $(admesh "$case_dir/$file" 2>&1 | tail -n 25)"
done

# File > Save the profile as: the only enabled item before Exit once a case
# is open, so the File menu opens with it selected.
xdotool windowfocus --sync "$frame" 2>/dev/null || true
xdotool key --clearmodifiers alt+f
sleep 0.5
xdotool key --clearmodifiers Return
name_dialog=$(wait_window '^Dialog$' 20) || die "File > Save the profile as asked no name"
xdotool windowfocus --sync "$name_dialog" 2>/dev/null || true
xdotool type --delay 20 plan2
xdotool key --clearmodifiers Return
answer_message
saved_as=$case_dir/plan2.ini
[ -s "$saved_as" ] || die "Save the profile as wrote no $saved_as"
wait_window '^Trelvan - Current Profile Name : plan2$' 10 >/dev/null || die "the title does not name the new profile"

exit_through_menu "$frame"
cp -p "$saved_as" "$work/plan-before.ini"
# The measurement runs from one ramus (x = -+0.25) to the other.
[ "$(profile_value "$saved_as" MEASURE_LABEL length_num)" = 1 ] || die "the two right clicks measured no length"
p0=$(profile_value "$saved_as" MEASURE_LABEL length_00_p0)
p1=$(profile_value "$saved_as" MEASURE_LABEL length_00_p1)
awk -v a="${p0%%\\*}" -v b="${p1%%\\*}" 'BEGIN { exit !(a * b < 0 && (a - b) ^ 2 > 0.09) }' ||
  die "the measurement does not run from ramus to ramus: from $p0 to $p1"
echo "measured from $p0 to $p1"

# Started again without a case, the program opens the saved profile through
# File > Open a saved profile (below Open the Mandibular Raw Data, the item
# the menu opens with) and its file dialog.
rm -f "$layout"
start_program "$tree/bin/trelvan"
frame=$(wait_window '^Trelvan' 90) || die "the program did not start again"
xdotool windowsize "$frame" 1280 1000
wait_for 30 layout_tall || die "no layout dump of the enlarged panel after the restart"
open_dialog=$(menu_window "$frame" alt+f '^Open$' 10) || die "File > Open a saved profile showed no file dialog"
xdotool windowfocus --sync "$open_dialog" 2>/dev/null || true
xdotool key --clearmodifiers ctrl+l
sleep 0.3
xdotool type --delay 10 "$saved_as"
xdotool key --clearmodifiers Return
frame=$(wait_window '^Trelvan - Current Profile Name : plan2$' 90) || die "the saved profile did not open"

# same_report <before> <after>: the same lines (segments, totals) with the
# same numbers within 5 %. The profile keeps six decimals; on this case one
# hit of the pre-operative grid lies exactly at its 20 mm reach, and that
# rounding decides whether it is kept, which moves the areas and the nearby
# segment's error by about 2 %: the numbers are not compared exactly.
same_report() {
  local numbers='-?[0-9]+([.][0-9]+)?'
  [ "$(sed -E "s/$numbers/#/g" "$1")" = "$(sed -E "s/$numbers/#/g" "$2")" ] || return 1
  paste <(grep -oE -- "$numbers" "$1") <(grep -oE -- "$numbers" "$2") |
    awk '{ d = $1 - $2; if (d < 0) d = -d; m = ($1 < 0 ? -$1 : $1); if (d > 0.05 * m + 0.01) bad = 1 } END { exit bad }'
}

# The restored plan: the same report once the shape error is switched on.
click_control 1034
: >"$work/copy0.txt"
wait_for 60 copied_report || die "no report after the restart"
same_report "$work/report-before.txt" "$work/copy1.txt" ||
  die "the report differs after the restart: $(diff "$work/report-before.txt" "$work/copy1.txt")"

exit_through_menu "$frame"

# plan_sections <profile>: the plan (lower-border plane, cutting planes,
# reference points and segments) as the profile stores it.
plan_sections() {
  awk '/^\[/ { on = ($0 ~ /^\[(MAN_PALNE|CUT_PALNE|REF_INFO|SEGMENT|SEG_[0-9]+)\]$/) } on' "$1"
}
[ -n "$(plan_sections "$saved_as")" ] || die "no plan in $saved_as"
[ "$(plan_sections "$saved_as")" = "$(plan_sections "$work/plan-before.ini")" ] ||
  die "the plan differs after the restart: $(diff <(plan_sections "$work/plan-before.ini") <(plan_sections "$saved_as"))"
# The reopened plan, closed without an edit, is what the profile holds byte
# for byte, so the closing save wrote nothing (the file keeps its time).
cmp -s "$saved_as" "$work/plan-before.ini" ||
  die "the profile changed after the restart: $(diff "$work/plan-before.ini" "$saved_as")"
[ ! "$saved_as" -nt "$work/plan-before.ini" ] || die "closing the reopened plan rewrote its unchanged profile"
echo "PASS: Step1 to Step4, both STL exports, Save the profile as, and the same plan and report after a restart"
