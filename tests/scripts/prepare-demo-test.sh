#!/usr/bin/env bash
# scripts/run keeps the plan a user made on the demo: the demo case and its
# plan are written only when missing, and anew only when asked. A stand-in
# for the case generator records what it was asked to write.
set -euo pipefail
lib="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
. "$lib"

cat >"$tmp/casegen" <<'GEN'
#!/usr/bin/env bash
# args: --demo [--plan] --case <folder>
folder="${@: -1}"
mkdir -p "$folder"
for f in man.raw man.raw.txt fib.raw fib.raw.txt; do echo generated >"$folder/$f"; done
if [ "$2" = --plan ]; then echo "generated plan" >"$folder/profile.ini"; fi
echo "$*" >>"$(dirname "$folder")/calls"
GEN
chmod +x "$tmp/casegen"
demo="$tmp/demo"
fail() { echo "FAIL: $*"; exit 1; }

prepare_demo "$tmp/casegen" "$demo" 0 >/dev/null
[ "$(cat "$demo/profile.ini")" = "generated plan" ] || fail "a first run writes no plan"

echo "the user's plan" >"$demo/profile.ini"
: >"$tmp/calls"
prepare_demo "$tmp/casegen" "$demo" 0 >/dev/null
[ "$(cat "$demo/profile.ini")" = "the user's plan" ] || fail "a second run replaced the user's plan"
[ ! -s "$tmp/calls" ] || fail "a complete demo was written again: $(cat "$tmp/calls")"

rm "$demo/fib.raw"
prepare_demo "$tmp/casegen" "$demo" 0 >/dev/null
[ -s "$demo/fib.raw" ] || fail "a missing volume was not written"
[ "$(cat "$demo/profile.ini")" = "the user's plan" ] || fail "writing a missing volume replaced the user's plan"

rm "$demo/profile.ini"
prepare_demo "$tmp/casegen" "$demo" 0 >/dev/null
[ "$(cat "$demo/profile.ini")" = "generated plan" ] || fail "a missing plan was not written"

echo "the user's plan" >"$demo/profile.ini"
echo backup >"$demo/profile.ini.bak"
prepare_demo "$tmp/casegen" "$demo" 1 >/dev/null
[ "$(cat "$demo/profile.ini")" = "generated plan" ] || fail "--fresh-demo kept the old plan"
[ ! -e "$demo/profile.ini.bak" ] || fail "--fresh-demo kept the old plan's backup"
echo "prepare_demo keeps the user's plan"
