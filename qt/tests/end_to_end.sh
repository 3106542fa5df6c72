#!/usr/bin/env bash
# Drives the real program in a real X window, once on a bare X server and
# once under a window manager (openbox): saves a screenshot of the window at
# start, checks under the window manager that the framed window stands
# centred, types a start number and a path, presses Enter, checks the
# links.db written and closes the window as its close box does. Usage:
#   end_to_end.sh PROGRAM CLOSE_WINDOW_TOOL ARTEFACT_DIR
# The screenshots: ARTEFACT_DIR/window-qt.png and window-qt-openbox.png.
set -euo pipefail
program=$1
close_window=$2
artefacts=$3
mkdir -p "$artefacts"
# shellcheck source=testkit/window_frame.sh
source "$(dirname "$0")/../../testkit/window_frame.sh"
work=$(mktemp -d)
trap 'kill ${app:-} ${manager:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$work"' EXIT

for tool in Xvfb xdotool xwd xwininfo xprop convert openbox; do
  command -v "$tool" >/dev/null || { echo "end_to_end: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

screen_width=1280
screen_height=800
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 ${screen_width}x${screen_height}x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

printf '<a href=http://www.example.com/><b>Example Site</b></a>\r\nA line about it.<br>\r\n<a href=http://www.example.org/><b>Example Org</b></a>\r\nAnother line.<br>' > "$work/list.html"
expected=$'42|Example Site|http://www.example.com/|2001년-02월-01일|WebSource||A line about it.||Site Editor|site@example.com|0|No|No|0|0|Yes||No\r\n43|Example Org|http://www.example.org/|2001년-02월-01일|WebSource||Another line.||Site Editor|site@example.com|0|No|No|0|0|Yes||No\r'

# One run of the program: MODE is bare or openbox.
run_window() {
  local mode=$1 shot=$2
  rm -f "$work/links.db"
  (cd "$work" && LC_ALL=ko_KR.UTF-8 QT_QPA_PLATFORM=xcb "$program" --ignored-argument 2>/dev/null) &
  app=$!
  local window=
  for _ in $(seq 100); do
    window=$(xdotool search --name 'Quorvane Version' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "end_to_end ($mode): the window did not appear"; exit 1; }
  local title
  title=$(xdotool getwindowname "$window")
  [ "$title" = "Quorvane Version ㄱ.ㄱ" ] || { echo "end_to_end ($mode): caption is '$title'"; exit 1; }
  sleep 0.5

  local frame x y width height
  frame=$(window_frame "$window")
  IFS=x+ read -r width height x y <<<"$frame"
  if [ "$mode" = openbox ]; then
    [ "$height" -gt 454 ] || { echo "end_to_end (openbox): the window got no frame"; exit 1; }
    local want_x=$(((screen_width - width) / 2)) want_y=$(((screen_height - height) / 2))
    [ "$x $y" = "$want_x $want_y" ] ||
      { echo "end_to_end (openbox): the ${width}x$height frame stands at $x,$y, not centred at $want_x,$want_y"; exit 1; }
  fi
  xwd -silent -root | convert xwd:- -crop "$frame" +repage "$artefacts/$shot"

  xdotool windowfocus --sync "$window"
  sleep 0.3
  # The focus starts in the start-number field; five tabs reach the path field.
  xdotool type --delay 20 "41"
  xdotool key --delay 20 Tab Tab Tab Tab Tab
  xdotool type --delay 5 "$work/list.html"
  xdotool key Return
  for _ in $(seq 50); do [ -s "$work/links.db" ] && break; sleep 0.1; done
  sleep 0.3
  local actual
  actual=$(cat "$work/links.db")
  [ "$actual" = "$expected" ] || { echo "end_to_end ($mode): links.db holds:"; cat -A "$work/links.db"; exit 1; }

  "$close_window" "$window"
  local status=0
  timeout 10 tail --pid="$app" -f /dev/null || { echo "end_to_end ($mode): the program did not end when its window closed"; exit 1; }
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || { echo "end_to_end ($mode): exit status $status"; exit 1; }
  echo "end_to_end ($mode): links.db as expected, screenshot in $artefacts/$shot, exit status 0"
}

run_window bare window-qt.png

openbox --sm-disable >/dev/null 2>&1 &
manager=$!
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
run_window openbox window-qt-openbox.png
