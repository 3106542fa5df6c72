#!/usr/bin/env bash
# Drives the real program in a real X window, once on a bare X server and
# once under a window manager (openbox): saves a screenshot of the window at
# start, checks under the window manager that the framed window stands
# centred, types a start number, chooses the repository's sample list in
# the file chooser, presses Enter, checks the links.db written, saves a
# screenshot of the window after the run and closes the window as its close
# box does. Usage:
#   end_to_end.sh PROGRAM CLOSE_WINDOW_TOOL ARTEFACT_DIR
# The screenshots: ARTEFACT_DIR/window-qt.png and window-qt-openbox.png at
# start, window-qt-run.png and window-qt-openbox-run.png after the run.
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
# Xvfb takes a display no other server holds and says which: a number
# chosen here could be another run's, whose server goes with it.
Xvfb -displayfd 3 -screen 0 ${screen_width}x${screen_height}x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=:$(head -n 1 "$work/display")
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

cp "$(dirname "$0")/../../samples/links.html" "$work/links.html"
expected=$'42|Example Site|http://www.example.com/|2001년-02월-01일|WebSource||예제 사이트를 소개하는 한 줄입니다.||Site Editor|site@example.com|0|No|No|0|0|Yes||No\r
43|Example Links|http://www.example.org/links/|2001년-02월-01일|WebSource||A collection of links about links.||Site Editor|site@example.com|0|No|No|0|0|Yes||No\r
44|Example News|http://news.example.net/|2001년-02월-01일|WebSource||News of the day, every day.||Site Editor|site@example.com|0|No|No|0|0|Yes||No\r'

# The window of the program other than WINDOW that shows now, such as a
# dialog; waits for it some 10 seconds.
other_window() {
  local found
  for _ in $(seq 100); do
    found=$(xdotool search --onlyvisible --classname quorvane 2>/dev/null | grep -vx "$1" | head -n 1) || true
    [ -n "$found" ] && { echo "$found"; return; }
    sleep 0.1
  done
}

# One run of the program: MODE is bare or openbox; the screenshots take its
# name with -run before the end for the one after the run.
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
  # The focus starts in the start-number field.
  xdotool type --delay 20 "41"
  # The file chooser's panel, at the middle of its place in the layout;
  # the chooser's name field has the focus.
  xdotool mousemove --window "$window" 93 119 click 1
  local chooser
  chooser=$(other_window "$window")
  [ -n "$chooser" ] || { echo "end_to_end ($mode): the file chooser did not appear"; exit 1; }
  xdotool windowfocus --sync "$chooser"
  sleep 0.5
  xdotool type --delay 5 "$work/links.html"
  xdotool key Return
  for _ in $(seq 50); do xwininfo -id "$chooser" >/dev/null 2>&1 && [[ $(xwininfo -id "$chooser") == *IsViewable* ]] || break; sleep 0.1; done
  xdotool windowfocus --sync "$window"
  sleep 0.3
  xdotool key Return
  for _ in $(seq 50); do [ -s "$work/links.db" ] && break; sleep 0.1; done
  sleep 0.5
  local actual
  actual=$(cat "$work/links.db")
  [ "$actual" = "$expected" ] || { echo "end_to_end ($mode): links.db holds:"; cat -A "$work/links.db"; exit 1; }
  xwd -silent -root | convert xwd:- -crop "$frame" +repage "$artefacts/${shot%.png}-run.png"

  "$close_window" "$window"
  local status=0
  timeout 10 tail --pid="$app" -f /dev/null || { echo "end_to_end ($mode): the program did not end when its window closed"; exit 1; }
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || { echo "end_to_end ($mode): exit status $status"; exit 1; }
  echo "end_to_end ($mode): links.db as expected, screenshots in $artefacts/$shot and ${shot%.png}-run.png, exit status 0"
}

run_window bare window-qt.png

openbox --sm-disable >/dev/null 2>&1 &
manager=$!
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
run_window openbox window-qt-openbox.png
