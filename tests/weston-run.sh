#!/usr/bin/env bash
# Runs a command under a private Weston compositor with Xwayland, as xvfb-run runs one under a
# private X server: WAYLAND_DISPLAY names the compositor, DISPLAY its Xwayland server and
# XDG_RUNTIME_DIR a private runtime folder for both. Everything started here is stopped when the
# command ends; the exit status is the command's.
#
#   tests/weston-run.sh [--headless] [--size WIDTHxHEIGHT] [--] command [argument...]
#
# By default Weston runs on its X11 back end in a private Xvfb server, which gives it a seat: a
# pointer and a keyboard that take that server's input. A test gives input through the server's
# XTest extension (xdotool with DISPLAY=$GLINT_SEAT_DISPLAY), and the compositor hands it on to
# the focused client as a user's input. --headless runs Weston's headless back end instead, which
# has no seat at all. Either way Weston draws with its CPU renderer, and its debugging protocols
# are on, so that weston-screenshooter can take a screenshot of what it shows.
set -euo pipefail

headless=0
size=1280x720
while (($#)); do
  case "$1" in
    --headless) headless=1; shift ;;
    --size) size="$2"; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if ! (($#)) || [[ ! "$size" =~ ^[0-9]+x[0-9]+$ ]]; then
  echo "usage: tests/weston-run.sh [--headless] [--size WIDTHxHEIGHT] [--] command [argument...]" >&2
  exit 2
fi

runtime="$(mktemp -d "${TMPDIR:-/tmp}/glint-weston-XXXXXX")" # mode 0700, as a runtime folder must be
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

fail() {
  echo "weston-run: $*" >&2
  [ -f "$runtime/weston.log" ] && tail -n 20 "$runtime/weston.log" >&2
  exit 1
}

# Waits up to 20 s for a command to succeed, while process $1 lives.
wait_until() {
  local pid="$1"
  shift
  for _ in $(seq 200); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

backend=(--backend=headless-backend.so)
seat_display=""
if ((!headless)); then
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$runtime/xvfb-display" \
    >"$runtime/xvfb.log" 2>&1 &
  pids+=($!)
  wait_until "${pids[-1]}" grep -q '^[0-9]' "$runtime/xvfb-display" ||
    fail "Xvfb did not start: $(cat "$runtime/xvfb.log")"
  seat_display=":$(head -n 1 "$runtime/xvfb-display")"
  backend=(--backend=x11-backend.so)
fi

socket=wayland-glint
XDG_RUNTIME_DIR="$runtime" DISPLAY="$seat_display" weston "${backend[@]}" --use-pixman \
  --width="${size%x*}" --height="${size#*x}" --socket="$socket" --no-config --idle-time=0 \
  --xwayland --debug --log="$runtime/weston.log" >"$runtime/weston.out" 2>&1 &
pids+=($!)
wait_until "${pids[-1]}" test -S "$runtime/$socket" || fail "Weston did not start"
wait_until "${pids[-1]}" grep -q 'xserver listening on display :' "$runtime/weston.log" ||
  fail "Weston did not start Xwayland"
xwayland_display="$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' \
  "$runtime/weston.log" | head -n 1)"

export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" DISPLAY="$xwayland_display"
if [ -n "$seat_display" ]; then
  export GLINT_SEAT_DISPLAY="$seat_display"
else
  unset GLINT_SEAT_DISPLAY
fi
status=0
"$@" || status=$?
exit "$status"
