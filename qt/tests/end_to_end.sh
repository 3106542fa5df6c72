#!/usr/bin/env bash
# Drives the real program in a real X window: types a start number and a
# path, presses Enter, checks the links.db written, saves a screenshot and
# closes the window as its close box does. Usage:
#   end_to_end.sh PROGRAM CLOSE_WINDOW_TOOL ARTEFACT_DIR
set -euo pipefail
program=$1
close_window=$2
artefacts=$3
mkdir -p "$artefacts"
work=$(mktemp -d)
trap 'kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

for tool in Xvfb xdotool xwd convert; do
  command -v "$tool" >/dev/null || { echo "end_to_end: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

printf '<a href=http://www.example.com/><b>Example Site</b></a>\r\nA line about it.<br>\r\n<a href=http://www.example.org/><b>Example Org</b></a>\r\nAnother line.<br>' > "$work/list.html"

(cd "$work" && QT_QPA_PLATFORM=xcb "$program" --ignored-argument) &
app=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --name 'Quorvane Version' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "end_to_end: the window did not appear"; exit 1; }
title=$(xdotool getwindowname "$window")
[ "$title" = "Quorvane Version ㄱ.ㄱ" ] || { echo "end_to_end: caption is '$title'"; exit 1; }

xdotool windowfocus --sync "$window"
sleep 0.3
# The focus starts in the start-number field; five tabs reach the path field.
xdotool type --delay 20 "41"
xdotool key --delay 20 Tab Tab Tab Tab Tab
xdotool type --delay 5 "$work/list.html"
xdotool key Return

expected=$'42|Example Site|http://www.example.com/|2001년-02월-01일|WebSource||A line about it.||Site Editor|editor@example.com|0|No|No|0|0|Yes||No\r\n43|Example Org|http://www.example.org/|2001년-02월-01일|WebSource||Another line.||Site Editor|editor@example.com|0|No|No|0|0|Yes||No\r'
for _ in $(seq 50); do [ -s "$work/links.db" ] && break; sleep 0.1; done
sleep 0.3
actual=$(cat "$work/links.db")
[ "$actual" = "$expected" ] || { echo "end_to_end: links.db holds:"; cat -A "$work/links.db"; exit 1; }

xwd -silent -root -display "$display" | convert xwd:- -crop "$(xdotool getwindowgeometry --shell "$window" | awk -F= '/WIDTH/{w=$2}/HEIGHT/{h=$2}/^X/{x=$2}/^Y/{y=$2}END{print w"x"h"+"x"+"y}')" "$artefacts/window-qt.png"

"$close_window" "$window"
status=0
timeout 10 tail --pid="$app" -f /dev/null || { echo "end_to_end: the program did not end when its window closed"; kill "$app"; exit 1; }
wait "$app" || status=$?
[ "$status" -eq 0 ] || { echo "end_to_end: exit status $status"; exit 1; }
echo "end_to_end: links.db as expected, screenshot in $artefacts/window-qt.png, exit status 0"
