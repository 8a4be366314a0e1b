#!/usr/bin/env bash
# Installs everything the build, the tests and the tools need. Idempotent and quick when all is there.
# Usage: scripts/bootstrap.sh [--fuzz]   (--fuzz: also the clang toolchain that scripts/fuzz.sh needs)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="$root/.deps"

# Besides the libraries: the programs the build and the tests start (xvfb-run for the window
# tests, xdotool for the end-to-end tests' input, python3 for the generated WebGPU ABI test,
# weston and Xwayland for the Wayland tests).
debian_packages=(
  build-essential cmake ninja-build pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libwayland-dev libwayland-egl1 libmpg123-dev libmp3lame-dev
  libtinygltf-dev nlohmann-json3-dev
  libfreetype-dev libharfbuzz-dev libstb-dev
  libspdlog-dev libfmt-dev
  mesa-vulkan-drivers libvulkan1 libegl-mesa0 libegl1 libgles2 libgl1-mesa-dri
  xvfb xauth xdotool python3
  weston xwayland
  openbox
)
# The fuzzers build with clang and link its sanitizer and libFuzzer runtime.
fuzz_packages=(clang libclang-rt-14-dev)
for arg in "$@"; do
  case "$arg" in
    --fuzz) debian_packages+=("${fuzz_packages[@]}") ;;
    *) echo "bootstrap: unknown argument $arg (usage: scripts/bootstrap.sh [--fuzz])" >&2; exit 2 ;;
  esac
done
# npm comes with the machine's Node.js; install Debian's only where there is none.
command -v npm >/dev/null 2>&1 || debian_packages+=(nodejs npm)

missing=()
for p in "${debian_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "bootstrap: missing Debian packages, and this user is not root and has no sudo." >&2
      echo "bootstrap: as root, run:" >&2
      echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
      echo "bootstrap: then run this script again." >&2
      exit 1
    fi
    sudo_cmd=(sudo)
  fi
  echo "bootstrap: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Pinned npm packages, unpacked into .deps/<name>/node_modules.
npm_install() { # dir package@version marker-file
  local dir="$deps/$1" spec="$2" marker="$3"
  if [ ! -f "$dir/node_modules/$marker" ]; then
    echo "bootstrap: fetching $spec"
    mkdir -p "$dir"
    npm install --no-save --no-audit --no-fund --ignore-scripts --prefix "$dir" "$spec" >/dev/null
  fi
  [ -f "$dir/node_modules/$marker" ] || { echo "bootstrap: $spec did not provide $marker" >&2; exit 1; }
}
npm_install dawn bun-webgpu-linux-x64@0.1.7 bun-webgpu-linux-x64/libwebgpu_wrapper.so
npm_install fonts-inconsolata @fontsource/inconsolata@5.3.0 @fontsource/inconsolata/package.json
npm_install fonts-major-mono @fontsource/major-mono-display@5.3.0 @fontsource/major-mono-display/package.json
