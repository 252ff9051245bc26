#!/usr/bin/env bash
# The real program on the generated tiny case under a window manager
# (openbox) on a virtual X server of 1600x1200, then on the bare server: the
# pointer is brought to rest on the mandible in ten small steps, 5, 20 or
# 50 ms apart, from the bone's left or right, 24 times (6 on the bare
# server); each time the yellow cursor sphere comes to lie under the resting
# pointer. Once the pointer rests the program stays nearly idle, and it ends
# through File > Exit with no toolkit assertion, GTK critical or warning.
#
# The case draws with many slices, so that each frame takes a good part of a
# second and the steps arrive while one is drawn, as on a real case.
#
#   sphere_smoke.sh <trelvan program> <trelvan_casegen program> <data folder>
#
# Needs Xvfb, xdotool, openbox, wmctrl and ImageMagick (import, convert);
# fails when any is missing.
set -euo pipefail
# shellcheck source=tests/app/smoke_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/smoke_lib.sh"

usage="usage: sphere_smoke.sh <trelvan> <trelvan_casegen> <data folder>"
program=${1:?$usage}
casegen=${2:?$usage}
data=${3:?$usage}

need_tools "xvfb xdotool openbox wmctrl imagemagick" Xvfb xdotool openbox wmctrl import convert
[ -x "$program" ] || fail "no program at $program"
[ -x "$casegen" ] || fail "no case generator at $casegen"

if smoke_outside trelvan-sphere; then
  "$casegen" --tiny --tree "$work/tree" --data "$data" >/dev/null || fail "the case generator failed"
  cp "$program" "$work/tree/bin/trelvan"
  sed -i 's/^HQ=.*/HQ=1024/; s/^HS=.*/HS=512/' "$work/tree/Mendora.ini"
  grep -q '^HQ=1024$' "$work/tree/Mendora.ini" || fail "the settings file has no slice count to raise"
  (SMOKE_SCREEN=1600x1200 SMOKE_WM=openbox SMOKE_PHASE=wm smoke_rerun_in_xvfb "$0" "$program" "$casegen" "$data") ||
    exit $?
  SMOKE_SCREEN=1600x1200 SMOKE_PHASE=bare smoke_rerun_in_xvfb "$0" "$program" "$casegen" "$data"
fi

# --- inside the virtual X server ---
smoke_inside
tree=$work/tree
layout=$work/layout.txt
export TRELVAN_DUMP_LAYOUT=$layout
mkdir -p "$work/home/Documents/RZApp/Trelvan"
printf '[UserData]\nLang=EN\n' >"$work/home/Documents/RZApp/Trelvan/user.ini"

start_program "$tree/bin/trelvan" "$tree/case/man.raw"
frame=$(wait_window '^Trelvan - Current Profile Name : profile$' 90) || die "the case did not open (no profile title)"
wait_for 20 test -s "$layout" || die "the panel dumped no layout"
# Under the window manager the frame is shown at its prepared size and then
# maximised: the views move once more before the bone can be sampled.
if [ "$SMOKE_PHASE" = wm ]; then
  wide() { [ "$(xdotool getwindowgeometry "$frame" | awk -F'[ x]+' '/Geometry/ { print $3 }')" -ge 1500 ]; }
  wait_for 20 wide || die "the frame was not maximised under $SMOKE_WM"
fi

# view_area: the main view, right of the panel's pane (from the layout
# dump) and as wide as one and a half panes.
view_area() {
  read -r _ px py pw ph _ <<<"$(head -n 1 "$layout")"
  vx=$((px + pw + 10)) vy=$((py + 20)) vw=$((pw * 3 / 2)) vh=$((ph - 40))
}

# targets: bone-coloured samples (one pixel in eight along each axis) whose
# four neighbours are bone too, "x y" a line, left to right.
targets() {
  import -window root -crop "${vw}x${vh}+${vx}+${vy}" +repage "$work/view.png" 2>/dev/null || return 1
  convert "$work/view.png" -sample 12.5% -depth 8 txt:- |
    awk -F'[(),:]+' -v x0="$vx" -v y0="$vy" 'NR > 1 { r = $4; g = $5; b = $6
        if (r > 100 && r > g && g > b && r - b > 20) bone[$1 "," $2] = 1 }
      END { for (k in bone) { split(k, p, ",")
          if (((p[1] - 1) "," p[2] in bone) && ((p[1] + 1) "," p[2] in bone) &&
              (p[1] "," (p[2] - 1) in bone) && (p[1] "," (p[2] + 1) in bone)) print x0 + p[1] * 8, y0 + p[2] * 8 } }' |
    sort -n -k1,1 -k2,2
}

# sphere_near <x> <y>: the centre of the yellow pixels within 80 pixels of
# the point, or nothing when there are too few for the sphere.
sphere_near() {
  import -window root -crop "160x160+$(($1 - 80))+$(($2 - 80))" +repage "$work/near.png" 2>/dev/null || return 0
  convert "$work/near.png" -depth 8 txt:- |
    awk -F'[(),:]+' -v x0=$(($1 - 80)) -v y0=$(($2 - 80)) 'NR > 1 && $4 > 180 && $5 > 180 && $6 < 90 { sx += $1; sy += $2; n++ }
      END { if (n >= 6) printf "%d %d\n", x0 + sx / n, y0 + sy / n }'
}

# under <x> <y>: the sphere lies within 8 pixels of the point.
under() {
  local at sx sy
  at=$(sphere_near "$1" "$2")
  [ -n "$at" ] || return 1
  read -r sx sy <<<"$at"
  [ $(((sx - $1) * (sx - $1) + (sy - $2) * (sy - $2))) -le 64 ]
}

# The same bone twice in a row, half a second apart: layout and picture
# have settled.
bone="" last=""
for _ in $(seq 1 40); do
  view_area
  bone=$(targets) || bone=""
  [ "$(wc -l <<<"$bone")" -ge 40 ] && [ "$bone" = "$last" ] && break
  last=$bone
  sleep 0.5
done
samples=$(wc -l <<<"$bone")
[ "$samples" -ge 40 ] || die "the main view shows too little bone ($samples samples)"

# approach <n>: the pointer rests 0.3 s 200 pixels beside a target, then
# comes onto it in ten steps of 20 pixels; the sphere must come under it.
# The speed and the side vary with n; the target is spread over the bone.
approach() {
  local n=$1 tx ty dir sx s delay at steps delays=(0.005 0.02 0.05)
  read -r tx ty <<<"$(sed -n "$(((n * 37) % samples + 1))p" <<<"$bone")"
  delay=${delays[n % 3]}
  dir=$((n / 3 % 2 == 0 ? 1 : -1))
  sx=$((tx - dir * 200))
  if [ "$sx" -lt "$vx" ] || [ "$sx" -ge $((vx + vw)) ]; then
    dir=$((-dir))
    sx=$((tx - dir * 200))
  fi
  steps=()
  for s in 1 2 3 4 5 6 7 8 9 10; do steps+=(mousemove "$((sx + dir * s * 20))" "$ty" sleep "$delay"); done
  xdotool mousemove "$sx" "$ty" sleep 0.3 "${steps[@]}"
  # A frame or two; a sphere left behind stays there for good, and the rest
  # of the 10 s is for a slow or busy machine.
  sleep 0.4
  wait_for 10 under "$tx" "$ty" && return 0
  at=$(sphere_near "$tx" "$ty")
  die "approach $n (steps ${delay} s apart, from the $([ $dir = 1 ] && echo left || echo right)): the pointer rests at $tx $ty, the sphere is ${at:+at $at}${at:-not within 80 pixels}"
}

count=24
[ "$SMOKE_PHASE" = bare ] && count=6
xdotool windowfocus --sync "$frame" 2>/dev/null || true
# The first frames after the start can be slow: the view must first show the
# sphere under a pointer that jumped onto the bone (a path that never lagged)
# before the stepped approaches are judged.
read -r wx wy <<<"$(sed -n "$((samples / 2 + 1))p" <<<"$bone")"
xdotool mousemove "$wx" "$wy"
wait_for 30 under "$wx" "$wy" || die "the sphere never came under a pointer that jumped onto the bone at $wx $wy"
for n in $(seq 1 "$count"); do approach "$n"; done

# At rest the program stays nearly idle.
check_at_rest "at rest the program"

exit_through_menu "$frame"
echo "PASS ($SMOKE_PHASE): the cursor sphere came under the resting pointer at $count of $count stepped approaches; at rest the program used $rest_ticks clock ticks in 3 s"
