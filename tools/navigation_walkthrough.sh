#!/usr/bin/env bash
# Drives the running program on a virtual X display the way a person does
# and takes a screenshot at each step: the trace as opened, zoomed in with
# the A key, marker A dragged to a new place, the right-click menu open.
#
#   tools/navigation_walkthrough.sh [display-number] [output-folder]
#
# Needs Xvfb, xdotool and ImageMagick (Debian: xvfb xdotool imagemagick).
# Not part of the test run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
display="${1:-93}"
out="${2:-$root/build/walkthrough}"
mkdir -p "$out"

for tool in Xvfb xdotool import convert python3; do
  command -v "$tool" >/dev/null || { echo "walkthrough: $tool is missing" >&2; exit 1; }
done

build="$root/build/run"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMA_TESTS=OFF -DLUMA_BENCH=OFF >/dev/null
cmake --build "$build" -j "${LUMA_JOBS:-3}" --target Lumavane make_sample_trace >/dev/null
work="$(mktemp -d)"
"$build/make_sample_trace" "$work/sample.sor"

Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=":$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# A settings folder of its own: the stored unit and recent files stay clean.
(cd "$work" && LUMAVANE_CONFIG_DIR="$work/cfg" exec "$build/Lumavane" "$work/sample.sor") &
app=$!
win="$(xdotool search --sync --onlyvisible --name 'sample.sor' | head -n1)"
# No window manager runs: the window takes the focus itself.
xdotool windowmove "$win" 0 0 windowsize "$win" 1030 700
xdotool windowfocus --sync "$win"
sleep 3  # the splash time and the first paints

shot() { import -window root "$out/$1.png"; echo "walkthrough: $out/$1.png"; }

# Where marker A's line is: the longest black column whose top meets the
# active label's dark blue.
find_marker_a() {
  convert "$out/$1.png" -crop 800x520+0+0 +repage "$work/find.ppm"
  python3 - "$work/find.ppm" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
parts = data.split(b'\n', 3)
w, h = map(int, parts[1].split())
px = parts[3]
def rgb(x, y):
    i = 3 * (y * w + x)
    return px[i], px[i + 1], px[i + 2]
best = None
for x in range(w):
    run = top = 0
    for y in range(h - 1, 0, -1):
        if rgb(x, y) == (0, 0, 0):
            run += 1
            top = y
        elif run > 40:
            break
        else:
            run = 0
    if run > 40:
        near_blue = any(rgb(min(w - 1, max(0, x + dx)), max(0, top - dy)) == (0, 64, 128)
                        for dx in range(-60, 61, 3) for dy in range(0, 25, 2))
        if near_blue and (best is None or run > best[2]):
            best = (x, top + run // 2, run)
print(f"{best[0]} {best[1]}" if best else "")
PY
}

shot 1-opened
xdotool key a
sleep 1
shot 2-zoomed-in
xdotool key g
sleep 1
shot 3-full-again

read -r ax ay <<<"$(find_marker_a 3-full-again)"
if [ -n "${ax:-}" ]; then
  xdotool mousemove "$ax" "$ay" mousedown 1
  for dx in 20 40 60 80 100 120; do xdotool mousemove "$((ax + dx))" "$ay"; sleep 0.05; done
  xdotool mouseup 1
  sleep 1
  shot 4-marker-a-dragged
else
  echo "walkthrough: marker A not found on the screen" >&2
fi

xdotool mousemove 400 250 click 3
sleep 1
shot 5-context-menu
xdotool key Escape
echo "walkthrough: done"
