#!/usr/bin/env bash
# Starts the real program under a virtual X server with a fresh home folder,
# answers the language dialog, waits for the main window, closes it through
# the File menu and checks for a clean exit (code 0, no process left).
#
#   window_smoke.sh <path of the trelvan program>
#
# Needs xvfb-run and xdotool; fails when either is missing.
set -euo pipefail

program=${1:?usage: window_smoke.sh <trelvan program>}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (apt-get install xvfb xdotool)"
done
[ -x "$program" ] || fail "no program at $program"

if [ -z "${TRELVAN_SMOKE_INSIDE:-}" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/trelvan-smoke-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/home/Documents"
  TRELVAN_SMOKE_INSIDE=1 TRELVAN_SMOKE_WORK="$work" \
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" "$program"
  exit $?
fi

# --- inside the virtual X server ---
work=$TRELVAN_SMOKE_WORK
log="$work/program.log"
pid=""

cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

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

env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_DOCUMENTS_DIR \
  HOME="$work/home" NO_AT_BRIDGE=1 GDK_BACKEND=x11 GSETTINGS_BACKEND=memory \
  "$program" >"$log" 2>&1 &
pid=$!

dialog=$(wait_window '^Select Language$' 30) || { cat "$log" >&2; fail "no language dialog"; }
# Return presses OK, which takes the preselected language; try again while
# the dialog is still up (a key can arrive before the focus does).
for attempt in 1 2 3; do
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool key --clearmodifiers Return
  sleep 0.5
  xdotool search --onlyvisible --name '^Select Language$' >/dev/null 2>&1 || break
done

frame=$(wait_window '^Trelvan ver ' 30) || { cat "$log" >&2; fail "no main window"; }

userIni="$work/home/Documents/RZApp/Trelvan/user.ini"
grep -q '^Lang=JP' "$userIni" 2>/dev/null || fail "the language choice was not stored in $userIni"
[ -d "$work/home/Documents/RZApp/Trelvan/log" ] || fail "no log folder"

# Close through the menu: File (&F), then Exit application (&X).
closed=""
for attempt in 1 2 3; do
  xdotool windowfocus --sync "$frame" 2>/dev/null || true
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
if [ -z "$closed" ]; then
  cat "$log" >&2
  fail "the program did not exit through File > Exit application"
fi

rc=0
wait "$pid" || rc=$?
pid=""
[ "$rc" -eq 0 ] || { cat "$log" >&2; fail "exit code $rc"; }
echo "PASS: started, answered the language dialog, showed its window and exited cleanly"
