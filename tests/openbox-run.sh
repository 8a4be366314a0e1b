#!/usr/bin/env bash
# Runs a command under the openbox window manager on the X server that DISPLAY names (xvfb-run
# starts one), as on a desktop whose window manager frames, places and focuses the windows. openbox
# takes its default configuration and theme, not the user's (its configuration, cache and data
# folders are private ones). The test waits until openbox manages the screen; openbox is stopped
# when the command ends, and the exit status is the command's.
#
#   tests/openbox-run.sh command [argument...]
set -euo pipefail

if ! (($#)); then
  echo "usage: tests/openbox-run.sh command [argument...]" >&2
  exit 2
fi
[ -n "${DISPLAY:-}" ] || { echo "openbox-run: no X server (DISPLAY is not set)" >&2; exit 1; }

home="$(mktemp -d "${TMPDIR:-/tmp}/glint-openbox-XXXXXX")"
XDG_CONFIG_HOME="$home" XDG_CACHE_HOME="$home" XDG_DATA_HOME="$home" \
  openbox --sm-disable >"$home/openbox.log" 2>&1 &
wm=$!
cleanup() {
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

status=0
"$@" || status=$?
exit "$status"
