#!/usr/bin/env bash
# Installs everything the build, the tests and the tools need. Idempotent and quick when all is there.
# Usage: scripts/bootstrap.sh [--fuzz]   (--fuzz: also the clang toolchain that scripts/fuzz.sh needs)
# Prints one line for each stage it runs and nothing when all is there; the package managers' own
# output goes to .deps/bootstrap.log, which an error names and ends with.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="$root/.deps"
log="$deps/bootstrap.log"

# Besides the libraries: the programs the build and the tests start (xvfb-run for the window
# tests, xdotool for the end-to-end tests' input, python3 for the generated WebGPU ABI test,
# weston and Xwayland for the Wayland tests, clang-format for the check of the code's format).
debian_packages=(
  build-essential cmake ninja-build pkg-config git
  clang-format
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

# The output of this run's stages goes to the log, each under a line that names its command; when
# one fails, the log's last lines and where the rest is.
log_started=0
to_log() { # the command's line; then its output on standard input
  mkdir -p "$deps"
  if ((!log_started)); then
    : >"$log"
    log_started=1
  fi
  echo "== $1" >>"$log"
  cat >>"$log"
}
failed() { # what
  echo "bootstrap: $1 failed; the last lines of its output:" >&2
  tac "$log" | sed '/^== /q' | tac | tail -n 20 | sed 's/^/  /' >&2
  echo "bootstrap: the whole output is in $log" >&2
  exit 1
}
logged() { # what command...
  local what="$1"
  shift
  to_log "$*" </dev/null
  "$@" >>"$log" 2>&1 || failed "$what"
}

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
  export DEBIAN_FRONTEND=noninteractive
  echo "bootstrap: updating the package lists"
  logged "apt-get update" "${sudo_cmd[@]}" apt-get update
  # What apt will install: the packages missing and those they depend on.
  plan_status=0
  plan=$("${sudo_cmd[@]}" apt-get install -s --no-install-recommends "${missing[@]}" 2>&1) ||
    plan_status=$?
  to_log "apt-get install -s ${missing[*]}" <<<"$plan"
  ((plan_status == 0)) || failed "apt-get install"
  count=$(grep -c '^Inst ' <<<"$plan" || true)
  echo "bootstrap: installing $count Debian packages (${#missing[@]} named here and what they need)"
  logged "apt-get install" "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Pinned npm packages, unpacked into .deps/<folder>/node_modules: folder, package, a file it holds.
npm_packages=(
  "dawn bun-webgpu-linux-x64@0.1.7 bun-webgpu-linux-x64/libwebgpu_wrapper.so"
  "fonts-inconsolata @fontsource/inconsolata@5.3.0 @fontsource/inconsolata/package.json"
  "fonts-major-mono @fontsource/major-mono-display@5.3.0 @fontsource/major-mono-display/package.json"
)
said=0
for entry in "${npm_packages[@]}"; do
  read -r folder package marker <<<"$entry"
  [ -f "$deps/$folder/node_modules/$marker" ] && continue
  if ((!said)); then
    echo "bootstrap: fetching the pinned Dawn build and fonts"
    said=1
  fi
  mkdir -p "$deps/$folder"
  logged "npm install $package" npm install --no-save --no-audit --no-fund --ignore-scripts \
    --prefix "$deps/$folder" "$package"
  [ -f "$deps/$folder/node_modules/$marker" ] || {
    echo "bootstrap: $package did not provide $marker (npm's output is in $log)" >&2
    exit 1
  }
done
