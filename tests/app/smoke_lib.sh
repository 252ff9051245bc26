# shellcheck shell=bash
# Shared steps of the smoke tests that drive the real program under a virtual
# X server. Sourced (not run) by window_smoke.sh and case_smoke.sh; each script
# runs twice: once outside, where it makes a work folder and starts itself again
# under xvfb-run, and once inside, where it drives the program with xdotool.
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
# have been a dialog in front of the user) and the GTK and GLib criticals it
# printed, if any.
program_faults() {
  [ -s "$asserts" ] && cat "$asserts"
  grep -E -- '-CRITICAL \*\*' "$log" 2>/dev/null || true
}

# check_program_faults: fails when the program met any.
check_program_faults() {
  local faults
  faults=$(program_faults)
  [ -z "$faults" ] || die "the program met $(wc -l <<<"$faults") toolkit assertions or GTK criticals (listed above)"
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
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/home/Documents"
}

# smoke_rerun_in_xvfb <script> <argument>...: runs the script again inside a
# virtual X server (of SMOKE_SCREEN pixels, 1280x1024 unless set) and exits
# with its code.
smoke_rerun_in_xvfb() {
  local rc=0
  TRELVAN_SMOKE_INSIDE=1 TRELVAN_SMOKE_WORK="$work" \
    xvfb-run -a -s "-screen 0 ${SMOKE_SCREEN:-1280x1024}x24 -nolisten tcp" bash "$@" || rc=$?
  exit "$rc"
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

# smoke_inside: sets up the inner run's state and the kill on exit.
smoke_inside() {
  work=$TRELVAN_SMOKE_WORK
  log="$work/program.log"
  asserts="$work/assertions.txt"
  pid=""
  trap smoke_kill_program EXIT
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

# answer_language_dialog: waits for the language dialog and presses OK.
answer_language_dialog() {
  local dialog
  dialog=$(wait_window '^Select Language$' 30) || die "no language dialog"
  # Return presses OK, which takes the preselected language; try again while
  # the dialog is still up (a key can arrive before the focus does).
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool key --clearmodifiers Return
    sleep 0.5
    xdotool search --onlyvisible --name '^Select Language$' >/dev/null 2>&1 || break
  done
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
