#!/usr/bin/env bash
# Starts the real program on the generated tiny case under a virtual X server
# (Mesa's software OpenGL) with a fresh home folder: answers the language
# dialog, waits for the title that names the case's profile, presses Ctrl+S
# (which must leave man.raw alone), checks on a screenshot that the main view
# shows bone-coloured pixels where the mandible is and the fibula view (the
# right pane) where the fibula is, closes the window through
# the File menu and checks for a clean exit (code 0, no process left). The
# program is killed by its process id when anything times out.
#
#   case_smoke.sh <trelvan program> <trelvan_casegen program> <data folder>
#
# Needs xvfb-run, xdotool, ImageMagick (import, convert) and sha256sum;
# fails when any is missing.
set -euo pipefail
# shellcheck source=tests/app/smoke_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/smoke_lib.sh"

program=${1:?usage: case_smoke.sh <trelvan> <trelvan_casegen> <data folder>}
casegen=${2:?usage: case_smoke.sh <trelvan> <trelvan_casegen> <data folder>}
data=${3:?usage: case_smoke.sh <trelvan> <trelvan_casegen> <data folder>}

need_tools "xvfb xdotool imagemagick coreutils" xvfb-run xdotool import convert sha256sum
[ -x "$program" ] || fail "no program at $program"
[ -x "$casegen" ] || fail "no case generator at $casegen"

if smoke_outside trelvan-case-smoke; then
  # The program finds its settings, tables and models beside its own folder:
  # it runs from a copy inside the generated tree.
  "$casegen" --tiny --tree "$work/tree" --data "$data" >/dev/null || fail "the case generator failed"
  cp "$program" "$work/tree/bin/trelvan"
  smoke_rerun_in_xvfb "$0" "$program" "$casegen" "$data"
fi

# --- inside the virtual X server ---
smoke_inside
tree=$work/tree
raw=$tree/case/man.raw

# bone_pixels <window id> <from %> <to %>: bone-coloured pixels (red over
# green over blue, warm, not white or grey) in a column of the window from
# and to the given percentages of its width, counted on a screenshot sampled
# at one pixel in four along each axis. The main view is the middle column
# (28 % to 80 % of the width), the fibula view the right one.
bone_pixels() {
  local geometry x y w h
  geometry=$(xdotool getwindowgeometry --shell "$1")
  x=$(sed -n 's/^X=//p' <<<"$geometry")
  y=$(sed -n 's/^Y=//p' <<<"$geometry")
  w=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
  h=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
  local cx=$((x + w * $2 / 100)) cw=$((w * ($3 - $2) / 100)) cy=$((y + h / 10)) ch=$((h * 8 / 10))
  import -window root "$work/shot.png" 2>/dev/null || return 1
  convert "$work/shot.png" -crop "${cw}x${ch}+${cx}+${cy}" +repage -sample 25% -depth 8 txt:- |
    awk -F'[(),]+' 'NR > 1 { r = $3; g = $4; b = $5; if (r > 100 && r > g && g > b && r - b > 20) n++ } END { print n + 0 }'
}

before=$(sha256sum <"$raw")

start_program "$tree/bin/trelvan" "$raw"
answer_language_dialog

# The case named on the command line opens once the window is up.
frame=$(wait_window '^Trelvan - Current Profile Name : profile$' 30) || die "the case did not open (no profile title)"

# Ctrl+S is the framework's generic save: it must write nothing.
xdotool windowfocus --sync "$frame" 2>/dev/null || true
xdotool key --clearmodifiers ctrl+s
sleep 0.5
[ "$(sha256sum <"$raw")" = "$before" ] || die "Ctrl+S changed man.raw"

# wait_bone <view name> <what> <from %> <to %> <samples>: waits until the
# column shows at least that many bone-coloured samples; prints the count.
wait_bone() {
  local n=0
  for _ in $(seq 1 20); do
    n=$(bone_pixels "$frame" "$3" "$4") || n=0
    [ "$n" -ge "$5" ] && break
    sleep 0.5
  done
  [ "$n" -ge "$5" ] || { cp "$work/shot.png" "${TMPDIR:-/tmp}/trelvan-case-smoke-failed.png" 2>/dev/null || true
    die "the $1 shows no $2 ($n bone-coloured samples; screenshot kept in ${TMPDIR:-/tmp}/trelvan-case-smoke-failed.png)"; }
  echo "$n"
}
bone=$(wait_bone "main view" mandible 30 78 500)
fibula=$(wait_bone "fibula view" fibula 82 100 100)

exit_through_menu "$frame"
if pgrep -f -- "$tree/bin/trelvan" >/dev/null; then
  die "a program process is left over"
fi
[ "$(sha256sum <"$raw")" = "$before" ] || die "man.raw changed"
echo "PASS: opened the tiny case, drew the mandible ($bone bone-coloured samples) and the fibula ($fibula), ignored Ctrl+S, exited cleanly"
