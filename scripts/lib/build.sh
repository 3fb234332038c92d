# What the scripts share: getting the tools, and building. Source it; it moves to the project's root.
# JOBS, every core by default, is how many compilers, and then tests, run at once.
# shellcheck shell=bash

cd "$(dirname "${BASH_SOURCE[0]}")/../.." || exit
JOBS=${JOBS:-$(nproc)}

# Installs those of the named Debian packages that are missing.
install_packages() {
  local package missing=() as_root=()
  if ! command -v dpkg-query >/dev/null; then
    echo "Not a Debian system; assuming that these are installed: $*" >&2
    return
  fi
  for package; do
    if [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) != installed ]]; then
      missing+=("$package")
    fi
  done
  ((${#missing[@]} > 0)) || return 0

  echo "Installing: ${missing[*]}"
  ((EUID == 0)) || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -qq --no-install-recommends "${missing[@]}"
}

# Configures build/PRESET; further arguments go to CMake. A new directory gets Ninja, and one that
# exists keeps its generator, which is why this is not an option or a part of the presets.
configure() {
  local preset=$1
  shift
  install_packages g++ cmake ninja-build libgtest-dev libgmock-dev
  CMAKE_GENERATOR=Ninja cmake --preset "$preset" --log-level=WARNING "$@" >/dev/null
}

# Configures build/PRESET and builds the named targets, or all.
build() {
  local preset=$1
  shift
  configure "$preset"
  cmake --build --preset "$preset" --parallel "$JOBS" --target "${@:-all}"
}
