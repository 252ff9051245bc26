# Shared by scripts/run and scripts/test: the Debian packages the whole
# planner needs, and the build.

TRELVAN_PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang-format
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libgl1-mesa-dev libglu1-mesa-dev libegl-dev libx11-dev libegl-mesa0 libgl1-mesa-dri
  libwxgtk3.2-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-ipafont-gothic
  xvfb xauth xdotool x11-apps imagemagick xclip openbox icewm wmctrl
  admesh python3-stl locales
)

# Installs the packages that are missing (apt-get, non-interactive).
install_packages() {
  local missing=()
  local p
  for p in "${TRELVAN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

jobs() { nproc 2>/dev/null || echo 2; }

# build <dir> <cmake args...>
build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$(jobs)"
}

# prepare_demo <casegen> <folder> <fresh: 0 or 1>
# Writes the demo case into <folder> when its volumes are missing and its plan
# (profile.ini) when that is missing. A plan the program has saved there is
# the user's and is kept; fresh=1 writes case and plan anew.
prepare_demo() {
  local casegen=$1 demo=$2 fresh=$3 complete=1 f
  for f in man.raw man.raw.txt fib.raw fib.raw.txt; do
    [ -s "$demo/$f" ] || complete=0
  done
  if [ "$fresh" -eq 1 ]; then
    rm -f "$demo/profile.ini" "$demo/profile.ini.bak"
    complete=0
  fi
  if [ ! -e "$demo/profile.ini" ]; then
    "$casegen" --demo --plan --case "$demo"
  elif [ "$complete" -eq 0 ]; then
    "$casegen" --demo --case "$demo"
  else
    echo "Opening the demo case in $demo with its saved plan (scripts/run --fresh-demo writes it anew)"
  fi
}
