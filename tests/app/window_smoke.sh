#!/usr/bin/env bash
# Starts the real program under a virtual X server with a fresh home folder,
# answers the language dialog, waits for the main window, closes it through
# the File menu and checks for a clean exit (code 0, no process left, no
# toolkit assertion met and no GTK critical printed on the way).
#
#   window_smoke.sh <path of the trelvan program>
#
# Needs xvfb-run and xdotool; fails when either is missing.
set -euo pipefail
# shellcheck source=tests/app/smoke_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/smoke_lib.sh"

program=${1:?usage: window_smoke.sh <trelvan program>}

need_tools "xvfb xdotool" xvfb-run xdotool
[ -x "$program" ] || fail "no program at $program"

if smoke_outside trelvan-smoke; then
  smoke_rerun_in_xvfb "$0" "$program"
fi

# --- inside the virtual X server ---
smoke_inside
start_program "$program"
answer_language_dialog

frame=$(wait_window '^Trelvan ver ' 30) || die "no main window"

userIni="$work/home/Documents/RZApp/Trelvan/user.ini"
grep -q '^Lang=JP' "$userIni" 2>/dev/null || fail "the language choice was not stored in $userIni"
[ -d "$work/home/Documents/RZApp/Trelvan/log" ] || fail "no log folder"

exit_through_menu "$frame"
echo "PASS: started, answered the language dialog, showed its window and exited cleanly"
