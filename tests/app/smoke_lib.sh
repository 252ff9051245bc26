# shellcheck shell=bash
# Shared steps of the smoke tests that drive the real program under a virtual
# X server. Sourced (not run) by the window tests (*_smoke.sh); each script
# runs twice: once outside, where it makes a work folder and starts itself again
# under a virtual X server, and once inside, where it drives the program with xdotool.
#
# Inside, the caller's state is the globals `work` (the work folder), `log`
# (the program's output) and `pid` (the program, empty when none runs); the
# program is killed by that process id whenever the script exits early.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# die <message>: fails after printing the program's output and the toolkit
# assertions it recorded, if there are any.
die() {
  [ -f "${log:-}" ] && cat "$log" >&2
  [ -s "${asserts:-}" ] && { echo "toolkit assertions:"; cat "$asserts"; } >&2
  fail "$*"
}

# program_faults: the toolkit assertions the program recorded (each would
# have been a dialog in front of the user), the GTK and GLib criticals and
# GTK warnings it printed and pixman's reports of a bad rectangle
# ("*** BUG ***"), if any.
program_faults() {
  [ -s "$asserts" ] && cat "$asserts"
  grep -E -- '-CRITICAL \*\*|Gtk-WARNING|\*\*\* BUG \*\*\*' "$log" 2>/dev/null || true
}

# check_at_rest <what>: after a second's pause, fails naming <what> unless
# the program uses under 10 % of one core over the next 3 s; sets
# `rest_ticks` to the clock ticks (user and system) it used in them.
check_at_rest() {
  local t0 t1 hz
  sleep 1
  t0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  sleep 3
  t1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  hz=$(getconf CLK_TCK)
  rest_ticks=$((t1 - t0))
  [ "$rest_ticks" -lt $((hz * 3 / 10)) ] ||
    die "$1 used $rest_ticks clock ticks of $((hz * 3)) in 3 s (limit $((hz * 3 / 10)))"
}

# check_program_faults: fails when the program met any.
check_program_faults() {
  local faults
  faults=$(program_faults)
  [ -z "$faults" ] || die "the program met $(wc -l <<<"$faults") toolkit assertions, GTK criticals or warnings or pixman reports (listed above)"
}

# need_tools <apt packages> <command>...: fails naming the first missing command.
need_tools() {
  local packages=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (apt-get install $packages)"
  done
}

# smoke_outside <work folder prefix>: true when this run is the outer one; it
# then makes `work` (removed on exit) with an empty home folder in it.
smoke_outside() {
  [ -z "${TRELVAN_SMOKE_INSIDE:-}" ] || return 1
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1-XXXXXX")
  trap 'smoke_end_xvfb; rm -rf "$work"' EXIT
  mkdir -p "$work/home/Documents"
}

# smoke_rerun_in_xvfb <script> <argument>...: runs the script again inside a
# virtual X server (of SMOKE_SCREEN pixels, 1280x1024 unless set) and exits
# with its code. With SMOKE_WM=openbox or SMOKE_WM=icewm the inner run has
# that window manager (see smoke_inside).
#
# The server chooses a free display itself and names it (-displayfd).
# "xvfb-run -a" chooses one from the lock files it sees, and with window
# tests starting together from several checkouts a program was refused by
# another run's server ("Authorization required"). The server has no
# cookie: it listens only on its local socket.
smoke_rerun_in_xvfb() {
  local rc=0 display
  : >"$work/display" # empty before a script's second server starts
  Xvfb -displayfd 3 -screen 0 "${SMOKE_SCREEN:-1280x1024}x24" -nolisten tcp \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
  smoke_xvfb=$!
  if ! wait_for 30 test -s "$work/display"; then
    smoke_end_xvfb
    cat "$work/xvfb.log" >&2
    fail "the virtual X server did not start"
  fi
  display=$(head -n 1 "$work/display")
  env -u XAUTHORITY DISPLAY=":$display" TRELVAN_SMOKE_INSIDE=1 TRELVAN_SMOKE_WORK="$work" bash "$@" || rc=$?
  smoke_end_xvfb
  exit "$rc"
}

# smoke_end_xvfb: ends the virtual X server smoke_rerun_in_xvfb started, if
# one runs.
smoke_end_xvfb() {
  if [ -n "${smoke_xvfb:-}" ]; then
    kill "$smoke_xvfb" 2>/dev/null || true
    wait "$smoke_xvfb" 2>/dev/null || true
    smoke_xvfb=""
  fi
}

# smoke_rerun_with_tiny_tree <script> <program> <casegen> <data folder>: writes
# the tiny case's tree into the work folder with a copy of the program in its
# program folder (the program finds its settings, tables and models beside its
# own folder), then runs the script again inside a virtual X server.
smoke_rerun_with_tiny_tree() {
  "$3" --tiny --tree "$work/tree" --data "$4" >/dev/null || fail "the case generator failed"
  cp "$2" "$work/tree/bin/trelvan"
  smoke_rerun_in_xvfb "$@"
}

# wait_for <seconds> <command>...: true once the command succeeds, false when
# it has not by then.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.3
  done
}

smoke_kill_program() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid" 2>/dev/null || true
  fi
}

# smoke_inside: sets up the inner run's state and the kill on exit; with
# SMOKE_WM=openbox or SMOKE_WM=icewm, starts that window manager first.
smoke_inside() {
  work=$TRELVAN_SMOKE_WORK
  log="$work/program.log"
  asserts="$work/assertions.txt"
  pid=""
  wm_pid=""
  trap 'smoke_kill_program; smoke_end_window_manager' EXIT
  case "${SMOKE_WM:-}" in
    "") ;;
    openbox | icewm) start_window_manager "$SMOKE_WM" ;;
    *) fail "unknown window manager SMOKE_WM=$SMOKE_WM" ;;
  esac
}

# start_window_manager [openbox | icewm]: the window manager (openbox unless
# named) with its default settings (click to focus), as a desktop has: it
# reparents, decorates, places, maximises, minimises and focuses windows, and
# maps a window only once it has managed it, later than the bare server
# would. icewm also keeps a task bar along the bottom of the screen, which
# a maximised window leaves free. Sets `wm_pid`; waits until it manages the
# screen.
start_window_manager() {
  local wm=${1:-openbox}
  need_tools "$wm wmctrl" "$wm" wmctrl
  HOME="$work/home" "$wm" >"$work/$wm.log" 2>&1 &
  wm_pid=$!
  wait_for 20 wmctrl -m >/dev/null 2>&1 || { cat "$work/$wm.log" >&2; fail "$wm did not start"; }
}

# hold_window_manager, release_window_manager: stop and continue it, as a
# window manager busy elsewhere that maps the program's windows late.
hold_window_manager() { kill -STOP "$wm_pid"; }
release_window_manager() { kill -CONT "$wm_pid"; }

smoke_end_window_manager() {
  if [ -n "${wm_pid:-}" ] && kill -0 "$wm_pid" 2>/dev/null; then
    kill -CONT "$wm_pid" 2>/dev/null || true
    kill "$wm_pid" 2>/dev/null || true
  fi
}

# start_program <program> <argument>...: starts it in the background with the
# fresh home folder and none of the caller's desktop settings; sets `pid`.
# The program records the toolkit's assertions in `asserts` instead of
# showing them.
start_program() {
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_DOCUMENTS_DIR \
    HOME="$work/home" NO_AT_BRIDGE=1 GDK_BACKEND=x11 GSETTINGS_BACKEND=memory TRELVAN_ASSERT_LOG="$asserts" \
    "$@" >"$log" 2>&1 &
  pid=$!
}

# wait_window <name pattern> <seconds>: prints the first matching window id.
wait_window() {
  local deadline=$((SECONDS + $2)) id
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

# press_return_until_gone <window id> <name pattern>: presses Return in the
# window (its default button) until no visible window of that name is left,
# three times at most (a key can arrive before the focus does).
press_return_until_gone() {
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key --clearmodifiers Return
    sleep 0.5
    xdotool search --onlyvisible --name "$2" >/dev/null 2>&1 || break
  done
}

# menu_window <frame window id> <menu key> <name pattern> <seconds>: opens the
# menu with its key (alt+f, alt+h), chooses its second item and prints the
# window of that name it opens; three tries, closing the menu between them;
# false when none came.
menu_window() {
  local id
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key --clearmodifiers "$2"
    sleep 0.5
    xdotool key --clearmodifiers Down Return
    id=$(wait_window "$3" "$4") && { echo "$id"; return 0; }
    xdotool key --clearmodifiers Escape Escape
  done
  return 1
}

# answer_language_dialog: waits for the language dialog and presses OK, which
# takes the preselected language.
answer_language_dialog() {
  local dialog
  dialog=$(wait_window '^Select Language$' 30) || die "no language dialog"
  press_return_until_gone "$dialog" '^Select Language$'
}

# exit_through_menu <frame window id>: File (&F), then Exit application (&X);
# waits for the program to end and fails unless it ends with code 0 having
# met no toolkit assertion and printed no critical.
exit_through_menu() {
  local closed="" rc=0
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key --clearmodifiers alt+f
    sleep 0.5
    xdotool key --clearmodifiers x
    for _ in $(seq 1 50); do
      if ! kill -0 "$pid" 2>/dev/null; then
        closed=yes
        break 2
      fi
      sleep 0.2
    done
  done
  [ -n "$closed" ] || die "the program did not exit through File > Exit application"
  wait "$pid" || rc=$?
  pid=""
  [ "$rc" -eq 0 ] || die "exit code $rc"
  check_program_faults
}

# --- the planning window on a case ---
# These need the globals `layout` (the panel's layout dump, TRELVAN_DUMP_LAYOUT:
# one line per control, "id x y width height" on screen, the panel first) and,
# for bone_runs and drawn, `view_x`, `view_w`, `view_y` and `view_h` (the
# main view's part of the screen to read), bone_runs with a screenshot in
# "$work/shot.png".
# shellcheck disable=SC2154

# layout_tall: the dump is there and the panel is taller than 900 pixels (the
# window was enlarged).
layout_tall() { [ -f "$layout" ] && [ "$(head -n 1 "$layout" | cut -d' ' -f5)" -gt 900 ]; }

# control_at <id>: the centre of a control on screen.
control_at() {
  awk -v id="$1" '$1 == id { print int($2 + $4 / 2), int($3 + $5 / 2) }' "$layout"
}

click_control() {
  local at
  at=$(control_at "$1")
  [ -n "$at" ] || die "control $1 is not in the layout dump"
  # shellcheck disable=SC2086
  xdotool mousemove $at click 1
}

fps_shot() {
  import -window root -crop "$(awk '$1 == 1000 { printf "%dx%d+%d+%d", $4, $5, $2, $3 }' "$layout")" +repage "$1" 2>/dev/null
}

differs() {
  local n
  n=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [ "${n%.*}" -gt 0 ] 2>/dev/null
}

view_shot() {
  import -window root -crop "${view_w}x${view_h}+${view_x}+${view_y}" +repage "$1" 2>/dev/null
}

# changed: the main view's picture or the frame-rate field differs from the
# last screenshots, which it then replaces.
changed() {
  fps_shot "$work/fps1.png"
  view_shot "$work/view1.png"
  if differs "$work/fps0.png" "$work/fps1.png" || differs "$work/view0.png" "$work/view1.png"; then
    cp "$work/fps1.png" "$work/fps0.png"
    cp "$work/view1.png" "$work/view0.png"
    return 0
  fi
  return 1
}

# drawn: waits until the main view has drawn (its picture or the frame-rate
# field changes; a single frame that shows nothing new, such as the one that
# picks under a pointer just moved, changes neither, so after 5 s it goes on)
# and then drawn nothing for 1.5 s, so that the last frame began after
# whatever came before.
drawn() {
  local quiet_from
  fps_shot "$work/fps0.png"
  view_shot "$work/view0.png"
  local deadline=$((SECONDS + 5))
  while [ $SECONDS -lt $deadline ]; do
    changed && break
    sleep 0.1
  done
  quiet_from=$SECONDS
  deadline=$((SECONDS + 60))
  while [ $((SECONDS - quiet_from)) -lt 2 ]; do
    [ $SECONDS -lt $deadline ] || die "the main view never stopped drawing"
    sleep 0.1
    if changed; then quiet_from=$SECONDS; fi
  done
}

# pick <x> <y>: a double click on the mandible once a frame has picked there.
pick() {
  xdotool mousemove "$1" "$2"
  drawn
  xdotool click --repeat 2 --delay 60 1
}

# right_drag <x> <y> <dx> <dy>: a right drag from (x, y), held until the main
# view has drawn the line.
right_drag() {
  xdotool mousemove "$1" "$2"
  drawn
  xdotool mousedown 3
  for s in 1 2 3 4 5 6; do
    xdotool mousemove "$(($1 + $3 * s / 6))" "$(($2 + $4 * s / 6))"
    sleep 0.05
  done
  drawn
  xdotool mouseup 3
  drawn
}

# bone_runs <row>: the centres of the runs of bone (greyish, darker than the
# white background; not the coloured lines of the planes) along a screen row
# of the main view.
# shellcheck disable=SC2154
bone_runs() {
  convert "$work/shot.png" -crop "${view_w}x1+${view_x}+$1" +repage -depth 8 txt:- |
    awk -F'[(),:]+' -v x0="$view_x" 'NR > 1 { hi = $4; lo = $4
      if ($5 > hi) hi = $5; if ($6 > hi) hi = $6; if ($5 < lo) lo = $5; if ($6 < lo) lo = $6
      bone = ($4 + $5 + $6 < 690 && hi - lo < 80)
      if (bone && !run) { s = $1; run = 1 } if (!bone && run) { printf "%d ", x0 + (s + $1 - 1) / 2; run = 0 } }'
}

# profile_value <file> <section> <key>
profile_value() {
  awk -F= -v s="[$2]" -v k="$3" '$0 == s { on = 1; next } /^\[/ { on = 0 } on && $1 == k { print $2; exit }' "$1"
}
