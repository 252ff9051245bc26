#!/usr/bin/env bash
# Termination signals and a file-size limit on the real program with the
# generated tiny case, under a virtual X server.
#
# 1. A cutting plane drawn in Step2 reaches the profile only when the program
#    closes. SIGTERM then closes the program as File > Exit does: it exits
#    with code 0 and the profile holds the plane.
# 2. Started again under a file-size limit of 0, with a second plane drawn
#    and a question box open (Clear measurements), SIGHUP cancels the box and
#    closes the program without asking anything: the closing save fails with
#    "File too large" (the program ignores SIGXFSZ, which would otherwise end
#    it at its first write), the failure is written to stderr with the
#    profile's path, the program exits with code 0 and the profile is as the
#    first run left it.
# 3. Started again with the case on the command line and no profile beside
#    it, the program gets SIGTERM during start-up, once it catches the signal
#    and before its main loop first turns (the preloaded signal_at_start
#    sends it): the close has begun, so the case is not opened and no profile
#    is written (a loaded case without one would get one at the close); the
#    exit code is 0.
# Each program is started with SIGXFSZ at its default action, whatever the
# caller ignores.
# Neither run may meet a toolkit assertion or print a GTK critical.
#
#   signal_smoke.sh <trelvan program> <trelvan_casegen program> <data folder>
#                   <signal_at_start library>
#
# Needs Xvfb, xdotool and ImageMagick (import, convert, compare), and env
# with --default-signal (coreutils 9); fails when any is missing.
set -euo pipefail
# shellcheck source=tests/app/smoke_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/smoke_lib.sh"

usage="usage: signal_smoke.sh <trelvan> <trelvan_casegen> <data folder> <signal_at_start library>"
program=${1:?$usage}
casegen=${2:?$usage}
data=${3:?$usage}
at_start=${4:?$usage}

need_tools "xvfb xdotool imagemagick" Xvfb xdotool import convert compare
env --default-signal=XFSZ true 2>/dev/null || fail "env has no --default-signal (coreutils 9 or later)"
[ -x "$program" ] || fail "no program at $program"
[ -x "$casegen" ] || fail "no case generator at $casegen"
[ -f "$at_start" ] || fail "no signal_at_start library at $at_start"

if smoke_outside trelvan-signal; then
  smoke_rerun_with_tiny_tree "$0" "$program" "$casegen" "$data" "$at_start"
fi

# --- inside the virtual X server ---
smoke_inside
tree=$work/tree
case_dir=$tree/case
profile=$case_dir/profile.ini
layout=$work/layout.txt
export TRELVAN_DUMP_LAYOUT=$layout

planes() { [ -f "$profile" ] && profile_value "$profile" CUT_PALNE cut_plane_num; }

# open_case <command>...: starts the program (the command given) on the case,
# answers the language dialog when `language_dialog` is set, enlarges the
# window and waits until the panel is laid out for it (layout_tall), then
# shows the bottom preset and finds the rami at screen row 450
# (`left` and `right`: the outermost runs of bone there; a plane drawn across
# a ramus may split its run).
open_case() {
  start_program "$@" "$case_dir/man.raw"
  [ -z "${language_dialog:-}" ] || answer_language_dialog
  frame=$(wait_window '^Trelvan - Current Profile Name : profile$' 90) || die "the case did not open (no profile title)"
  xdotool windowsize "$frame" 1280 1000
  wait_for 30 layout_tall || die "no layout dump of the enlarged panel in $layout"
  view_x=$(($(head -n 1 "$layout" | cut -d' ' -f4) + 10))
  view_w=600
  read -r view_y view_h <<<"$(awk '$1 == 0 { print $3, $5; exit }' "$layout")"
  click_control 1019
  drawn
  import -window root "$work/shot.png"
  local runs
  read -r -a runs <<<"$(bone_runs 450)"
  [ "${#runs[@]}" -ge 2 ] || die "no two rami in the main view at row 450: ${runs[*]}"
  left=${runs[0]} right=${runs[-1]}
}

# wait_end <what>: waits until the program has ended; sets `rc` to its exit
# code.
wait_end() {
  ended() { ! kill -0 "$pid" 2>/dev/null; }
  wait_for 60 ended || die "the program still runs 60 s after $1"
  rc=0
  wait "$pid" || rc=$?
  pid=""
}

# signal_and_wait <signal>: sends it to the program and waits until the
# program has ended; sets `rc` to its exit code.
signal_and_wait() {
  kill -s "$1" "$pid"
  wait_end "$1"
}

# 1. SIGTERM after a plane was drawn. The language dialog comes at the first
# start only.
language_dialog=yes
open_case env --default-signal=XFSZ "$tree/bin/trelvan"
language_dialog=""
before=$(planes || true)
click_control 1046
right_drag "$left" 450 60 60
[ "$(planes || true)" = "$before" ] || die "the plane reached the profile before the close: nothing would be proved"
[ "${before:-0}" = 0 ] || die "the fresh case's profile has $before cutting planes"
signal_and_wait TERM
[ "$rc" -eq 0 ] || die "exit code $rc after SIGTERM"
[ "$(planes)" = 1 ] || die "after SIGTERM the profile has $(planes) cutting planes, not the one drawn"
check_program_faults
! grep -q 'could not be saved' "$log" || die "the closing save failed"

# 2. SIGHUP with a question open and a file-size limit of 0: no file may grow.
# The program's output goes through a pipe (cat, started before the limit),
# which no limit stops. The layout dump cannot be written either: the panel
# lies where it lay in the first run (same screen, window and language) once
# the window has its size.
cp "$profile" "$work/profile-before.ini"
export TRELVAN_DUMP_LAYOUT=$work/layout-unwritable.txt
window_height() { xdotool getwindowgeometry "$frame" | awk '/Geometry/ { split($2, g, "x"); print g[2] }'; }
layout_tall() { [ "$(window_height)" = 1000 ]; }
# shellcheck disable=SC2016
open_case env --default-signal=XFSZ bash -c 'exec > >(cat) 2>&1 && ulimit -f 0 && exec "$@"' limit "$tree/bin/trelvan"
click_control 1046
click_control 1033
right_drag "$right" 450 -60 60
click_control 1050
# The box's title is only in _NET_WM_NAME, which xdotool's --name search
# does not read.
question_open() {
  local w
  for w in $(xdotool search --onlyvisible --class RZBasicFramework 2>/dev/null); do
    [ "$(xdotool getwindowname "$w")" = 計測値クリア ] && return 0
  done
  return 1
}
wait_for 20 question_open || die "Clear measurements asked nothing"
signal_and_wait HUP
[ "$rc" -eq 0 ] || die "exit code $rc after SIGHUP under a file-size limit (153 is SIGXFSZ)"
said_too_large() { grep -q "could not be saved: $profile (File too large)" "$log"; }
wait_for 5 said_too_large ||
  die "stderr does not say that the profile could not be saved: File too large"
cmp -s "$profile" "$work/profile-before.ini" || die "the profile changed although its save failed"
check_program_faults

# 3. SIGTERM during start-up, the case on the command line, no profile.
rm "$profile"
start_program env --default-signal=XFSZ LD_PRELOAD="$at_start" \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$tree/bin/trelvan" "$case_dir/man.raw"
wait_end "a SIGTERM at start-up"
grep -q 'SIGTERM received' "$log" || die "the program did not catch the SIGTERM sent at start-up"
[ "$rc" -eq 0 ] || die "exit code $rc after a SIGTERM at start-up"
[ ! -e "$profile" ] || die "the case was opened after the close had begun: its profile was written at exit"
check_program_faults
echo "PASS: SIGTERM saves the plan and exits 0; SIGHUP with a question open under a file-size limit says File too large on stderr and exits 0; SIGTERM at start-up opens no case and exits 0"
