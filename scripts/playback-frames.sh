#!/usr/bin/env bash
# The real program played through as a viewer sees it, with its frame gaps and memory: under a
# private Xvfb at WIDTHxHEIGHT (dummy audio) "begin" is clicked, and for SECONDS the time of every
# presented frame is logged (scripts/present_times.c, preloaded) while the resident memory is read
# every second. Prints the frame rates of the intro and the scene, the median frame, the longest
# gap between two frames and where on the track it fell, the gaps over 500 ms, and the resident
# memory at 30 s (the scene's first seconds) and at the end.
#
#   scripts/playback-frames.sh [BIN] [WIDTHxHEIGHT] [SECONDS]   (build/src/demo/glintmoor, 1280x720, 150)
#
# Needs Xvfb, xdotool and a C compiler (bootstrap installs them). The figures are wall-clock times:
# run it on an otherwise quiet machine. The driver keeps compiled shaders in its disk cache across
# runs; MESA_SHADER_CACHE_DISABLE=true in the environment measures a first run.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
bin=$(readlink -f "${1:-$here/../build/src/demo/glintmoor}")
size=${2:-1280x720}
seconds=${3:-150}
width=${size%x*}
height=${size#*x}
work=$(mktemp -d "${TMPDIR:-/tmp}/playback-frames-XXXXXX")
cc -O2 -shared -fPIC -o "$work/present_times.so" "$here/present_times.c" -ldl

display=":$((700 + RANDOM % 200))"
Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
app=
trap 'kill $app $xvfb 2>/dev/null || true' EXIT
sleep 2
(cd "$work" && DISPLAY=$display SDL_AUDIODRIVER=dummy PRESENT_TIMES="$work/presents.txt" \
  LD_PRELOAD="$work/present_times.so" exec "$bin" >out.txt 2>err.txt) &
app=$!
# The title screen is up once a frame is presented; the start-up simulation is given time to end.
for _ in $(seq 600); do [ -s "$work/presents.txt" ] && break; sleep 0.1; done
sleep 4
begun=$(date +%s%N)
# "begin" stands at the middle of the title screen, 367/720 of its height down.
DISPLAY=$display xdotool mousemove $((width / 2)) $((height * 367 / 720)) click 1
for ((s = 0; s < seconds; s++)); do
  echo "$s $(awk '/^VmRSS/ {print $2}' "/proc/$app/status")" >>"$work/memory.txt"
  sleep 1
done
kill "$app" 2>/dev/null || true

python3 - "$work" "$begun" "$seconds" <<'SUMMARY'
import statistics, sys
work, begun, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
times = [(int(line) - begun) / 1e9 for line in open(f"{work}/presents.txt") if line.strip()]
times = [t for t in times if t > 0]
gaps = [(b - a, a) for a, b in zip(times, times[1:])]
rss = dict(tuple(map(int, line.split())) for line in open(f"{work}/memory.txt") if len(line.split()) == 2)
intro = sum(t < 25.5 for t in times)
longest, at = max(gaps, default=(0, 0))
over = [g for g, _ in gaps if g > 0.5]
print(f"frames: intro {intro / 25.5:.2f} fps, scene {(len(times) - intro) / (seconds - 25.5):.2f} fps, "
      f"median frame {statistics.median([g for g, _ in gaps] or [0]) * 1000:.0f} ms")
print(f"longest gap {longest * 1000:.0f} ms at {at:.1f} s of the track; "
      f"{len(over)} gaps over 500 ms, {sum(over):.1f} s in all")
start, end = rss.get(30, 0), rss.get(seconds - 1, 0)
print(f"resident memory: {start / 1024:.0f} MB at 30 s, {end / 1024:.0f} MB at {seconds - 1} s "
      f"({end / max(start, 1):.2f}x)")
SUMMARY
echo "files: $work"
