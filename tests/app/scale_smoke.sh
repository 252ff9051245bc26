#!/usr/bin/env bash
# The real program on the generated tiny case on a display scaled by 2
# (GDK_SCALE=2), under a virtual X server: a double click on the mandible
# leaves its picked point (the yellow marker) under the pointer, not at half
# or twice the distance from the view's corner.
#
#   scale_smoke.sh <trelvan program> <trelvan_casegen program> <data folder>
#
# Needs Xvfb, xdotool and ImageMagick (import, convert); fails when any
# is missing.
set -euo pipefail
# shellcheck source=tests/app/smoke_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/smoke_lib.sh"

program=${1:?usage: scale_smoke.sh <trelvan> <trelvan_casegen> <data folder>}
casegen=${2:?usage: scale_smoke.sh <trelvan> <trelvan_casegen> <data folder>}
data=${3:?usage: scale_smoke.sh <trelvan> <trelvan_casegen> <data folder>}

need_tools "xvfb xdotool imagemagick" Xvfb xdotool import convert
[ -x "$program" ] || fail "no program at $program"
[ -x "$casegen" ] || fail "no case generator at $casegen"

if smoke_outside trelvan-scale-smoke; then
  smoke_rerun_with_tiny_tree "$0" "$program" "$casegen" "$data"
fi

# --- inside the virtual X server ---
smoke_inside
start_program env GDK_SCALE=2 "$work/tree/bin/trelvan" "$work/tree/case/man.raw"
answer_language_dialog
frame=$(wait_window '^Trelvan - Current Profile Name : profile$' 90) || die "the case did not open (no profile title)"

# The main view: the middle column, 28 % to 80 % of the window's width.
eval "$(xdotool getwindowgeometry --shell "$frame")"
vx=$((X + WIDTH * 30 / 100)) vw=$((WIDTH * 48 / 100)) vy=$((Y + HEIGHT / 10)) vh=$((HEIGHT * 8 / 10))

# bone_at: of the bone-coloured samples (one pixel in four along each axis)
# whose four neighbours are bone too, the one nearest the view's centre.
bone_at() {
  import -window root -crop "${vw}x${vh}+${vx}+${vy}" +repage "$work/shot.png" 2>/dev/null || return 1
  convert "$work/shot.png" -sample 25% -depth 8 txt:- |
    awk -F'[(),:]+' -v x0="$vx" -v y0="$vy" -v w="$vw" -v h="$vh" 'NR > 1 { r = $4; g = $5; b = $6
        if (r > 100 && r > g && g > b && r - b > 20) bone[$1 "," $2] = 1 }
      END { best = -1
        for (k in bone) { split(k, p, ",")
          if (!((p[1] - 1) "," p[2] in bone) || !((p[1] + 1) "," p[2] in bone) ||
              !(p[1] "," (p[2] - 1) in bone) || !(p[1] "," (p[2] + 1) in bone)) continue
          dx = p[1] * 4 - w / 2; dy = p[2] * 4 - h / 2; d = dx * dx + dy * dy
          if (best < 0 || d < best) { best = d; x = p[1]; y = p[2] } }
        if (best >= 0) print x0 + x * 4, y0 + y * 4 }'
}

# marker_at: the centre of the yellow marker's pixels in the main view.
marker_at() {
  import -window root -crop "${vw}x${vh}+${vx}+${vy}" +repage "$work/shot.png" 2>/dev/null || return 1
  convert "$work/shot.png" -depth 8 txt:- |
    awk -F'[(),:]+' -v x0="$vx" -v y0="$vy" 'NR > 1 && $4 > 200 && $5 > 200 && $6 < 100 { sx += $1; sy += $2; n++ }
      END { if (n >= 20) printf "%d %d\n", x0 + sx / n, y0 + sy / n }'
}

at=""
for _ in $(seq 1 30); do
  at=$(bone_at) || at=""
  [ -n "$at" ] && break
  sleep 0.5
done
[ -n "$at" ] || die "no mandible in the main view"
read -r bx by <<<"$at"

# The pick is made by the frame drawn with the pointer there.
xdotool mousemove "$bx" "$by"
sleep 2
xdotool click --repeat 2 --delay 60 1
sleep 0.5
xdotool mousemove "$((vx + 5))" "$((vy + 5))"
marker=""
for _ in $(seq 1 20); do
  sleep 0.5
  marker=$(marker_at) || marker=""
  [ -n "$marker" ] && break
done
[ -n "$marker" ] || die "a double click at $bx $by left no picked point in the main view"
read -r mx my <<<"$marker"
[ $(((mx - bx) * (mx - bx) + (my - by) * (my - by))) -le 64 ] ||
  die "a double click at $bx $by left its picked point at $mx $my"

exit_through_menu "$frame"
echo "PASS: on a display scaled by 2 the picked point lies under the pointer ($bx $by; marker at $mx $my)"
