#!/usr/bin/env bash
# Runs a command under the openbox window manager on the X server that DISPLAY names (xvfb-run
# starts one), as on a desktop whose window manager frames, places and focuses the windows. openbox
# takes the system's configuration, and with it its default theme, not the user's: its
# configuration folder is a private, empty one. The test waits until openbox manages the screen;
# openbox is stopped when the command ends, and the exit status is the command's.
#
#   tests/openbox-run.sh command [argument...]
set -euo pipefail

if ! (($#)); then
  echo "usage: tests/openbox-run.sh command [argument...]" >&2
  exit 2
fi
[ -n "${DISPLAY:-}" ] || { echo "openbox-run: no X server (DISPLAY is not set)" >&2; exit 1; }

config="$(mktemp -d "${TMPDIR:-/tmp}/glint-openbox-XXXXXX")"
XDG_CONFIG_HOME="$config" openbox --sm-disable >"$config/openbox.log" 2>&1 &
wm=$!
cleanup() {
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  rm -rf "$config"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

status=0
"$@" || status=$?
if ((status != 0)) && [ -s "$config/openbox.log" ]; then
  echo "openbox-run: the end of openbox's log:" >&2
  tail -n 20 "$config/openbox.log" >&2
fi
exit "$status"
