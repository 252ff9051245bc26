#!/usr/bin/env bash
# The include-rule check passes on a small tree that keeps the rule and fails
# on each planted break of it: an upward include, OpenGL outside render/,
# wxWidgets outside app/. The plants go into a temporary tree, never into
# the sources.
set -euo pipefail
check="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

make_tree() {
  rm -rf "$tmp/t"
  mkdir -p "$tmp/t/platform" "$tmp/t/core" "$tmp/t/plan" "$tmp/t/render" "$tmp/t/app" "$tmp/t/tests/core"
  printf '#pragma once\n' >"$tmp/t/platform/Ini.h"
  printf '#include "platform/Ini.h"\n#include <vector>\n' >"$tmp/t/core/Volume.cpp"
  printf '#include "core/Volume.h"\n#include "platform/Ini.h"\n' >"$tmp/t/plan/Doc.cpp"
  printf '#include <GL/gl.h>\n#include "plan/Doc.h"\n' >"$tmp/t/render/View.cpp"
  printf '#include <wx/wx.h>\n#include "render/View.h"\n' >"$tmp/t/app/Frame.cpp"
  printf '#include <EGL/egl.h>\n#include "app/Frame.h"\n' >"$tmp/t/tests/core/VolumeTest.cpp"
}

make_tree
"$check" "$tmp/t" || { echo "a tree that keeps the rule was refused"; exit 1; }

plants=(
  'core/Volume.cpp|#include "plan/Doc.h"'
  'plan/Doc.cpp|  #  include "render/View.h"'
  'platform/Ini.h|#include "app/Frame.h"'
  'plan/Doc.cpp|#include <GL/glu.h>'
  'core/Volume.cpp|#include <EGL/egl.h>'
  'render/View.cpp|#include <wx/glcanvas.h>'
)
for plant in "${plants[@]}"; do
  make_tree
  printf '%s\n' "${plant#*|}" >>"$tmp/t/${plant%%|*}"
  if "$check" "$tmp/t" >/dev/null; then
    echo "not caught: ${plant#*|} in ${plant%%|*}"
    exit 1
  fi
done
echo "all plants caught"
