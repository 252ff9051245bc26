# Shared by scripts/run and scripts/test: the Debian packages the whole
# planner needs, and the build.

TRELVAN_PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang-format
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libgl1-mesa-dev libglu1-mesa-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libwxgtk3.2-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-ipafont-gothic
  xvfb xauth xdotool x11-apps imagemagick xclip
  admesh locales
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
