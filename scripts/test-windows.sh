#!/usr/bin/env bash
# Builds the 32-bit Windows program with mingw-w64 and runs its tests under
# Wine inside a virtual X display: the conversion core's tests, the window's
# tests, and pictures of the window in build/windows/artefacts: window.png
# at start and window-run.png after a run of the sample list, framed by Wine
# itself, and window-openbox.png at start, framed by openbox.
# Installs Wine for 32-bit programs and its fonts when they are missing;
# safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
# It also makes the Korean locale the runs below name: without it Wine takes
# the Unix file names as ASCII, and a Korean folder or file name cannot be
# made or found.
scripts/install-deps.sh wine wine32:i386 fonts-wine unzip

cmake --preset windows >/dev/null
cmake --build --preset windows

# A Wine of its own for this run, thrown away at the end. Wine takes the
# ANSI code page from the locale's name: Korean, 949, as on the systems the
# program serves. No Mono or Gecko: nothing may be fetched.
export WINEPREFIX WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
artefacts=$PWD/build/windows/artefacts
mkdir -p "$artefacts"

xvfb-run -a -s "-screen 0 1280x1024x24" env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 bash -euo pipefail -c '
  artefacts=$0
  echo "test-windows: preparing a Wine prefix (the first start is slow)"
  wineboot -i >/dev/null 2>&1
  wineserver -w
  # Windows that Wine frames itself, as there is no window manager yet.
  wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
  # Wine'"'"'s own fonts, Marlett among them for the caption buttons: this
  # Wine looks for them beside its data files, not where fonts-wine puts them.
  wine reg add "HKCU\\Software\\Wine\\Fonts" /v Path /d "Z:\\usr\\share\\wine\\fonts" /f >/dev/null 2>&1
  # Text smoothed as Windows with ClearType smooths it (subpixels in RGB
  # order, gamma 1.4). Wine 8.0 as Debian builds it renders no subpixels and
  # keeps its grey smoothing whatever these say; a Wine that renders them
  # draws the window as Windows does.
  desktop="HKCU\\Control Panel\\Desktop"
  wine reg add "$desktop" /v FontSmoothing /d 2 /f >/dev/null 2>&1
  wine reg add "$desktop" /v FontSmoothingType /t REG_DWORD /d 2 /f >/dev/null 2>&1
  wine reg add "$desktop" /v FontSmoothingGamma /t REG_DWORD /d 1400 /f >/dev/null 2>&1
  wine reg add "$desktop" /v FontSmoothingOrientation /t REG_DWORD /d 1 /f >/dev/null 2>&1
  # The Korean font that the window asks for, by the name of a free one with
  # a bold face of its own. From a file in UTF-16: a Wine program reads its
  # arguments in the locale'"'"'s character set, and where the Korean locale
  # is not installed every byte above 127 loses its high bit.
  printf "Windows Registry Editor Version 5.00\r\n\r\n%s\r\n%s\r\n" \
    "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]" \
    "\"굴림\"=\"NanumGothic\"" | iconv -f UTF-8 -t UTF-16 >"$WINEPREFIX/fonts.reg"
  wine reg import "$WINEPREFIX/fonts.reg" >/dev/null 2>&1
  wineserver -w
  if ! grep -qF "\"\\xad74\\xb9bc\"=\"NanumGothic\"" "$WINEPREFIX/system.reg"; then
    echo "test-windows: the font substitute did not reach the registry"
    exit 1
  fi
  # The preset runs a failed test once more: now and then Wine fails to
  # start a program at all (no output, a hundredth of a second), which says
  # nothing of the program. A test that fails twice fails the run.
  ctest --preset windows

  source testkit/window_frame.sh

  # Starts the program in a folder of its own, where it writes links.db,
  # beside the sample list in code page 949 as the archive ships it; leaves
  # its window in window once that is mapped, at most some 30 seconds on.
  start_program() {
    local program_path=$PWD/build/windows/win32/Quorvane.exe
    work=$(mktemp -d)
    iconv -f UTF-8 -t CP949 samples/links.html >"$work/links.html"
    (cd "$work" && exec wine "$program_path" >/dev/null 2>&1) &
    program=$!
    for _ in $(seq 150); do
      sleep 0.2
      window=$(xdotool search --name "Quorvane Version" 2>/dev/null | head -n 1) || true
      [ -n "$window" ] && [[ $(xwininfo -id "$window" 2>/dev/null) == *"Map State: IsViewable"* ]] && return
    done
    echo "test-windows: the window did not show"
    exit 1
  }

  stop_program() {
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    rm -rf "$work"
  }

  # Keeps a picture of the window, frame and all, once it stands still and
  # has painted: its status panel shows a pink that nothing else on the
  # screen has. At most 150 tries, some 30 seconds or more. Leaves the place
  # of the frame in shown_at.
  shoot() {
    local picture=$1 place shown=
    for _ in $(seq 150); do
      sleep 0.2
      place=$(window_frame "$window")
      import -window root "$picture.screen.png"
      [ "$(window_frame "$window")" = "$place" ] || continue
      if [[ $(convert "$picture.screen.png" -format %c histogram:info:-) == *"#FF869B"* ]]; then
        # The other controls paint after it, and a caret blinks: the
        # picture is taken once two in a row, a second apart, are the same.
        sleep 1
        import -window root "$picture.again.png"
        if [ "$(compare -metric AE "$picture.screen.png" "$picture.again.png" null: 2>&1)" = 0 ]; then
          shown=yes
          break
        fi
      fi
    done
    [ -n "$shown" ] || { echo "test-windows: the window did not show within the tries"; exit 1; }
    convert "$picture.screen.png" -crop "$place" +repage "$picture"
    rm "$picture.screen.png" "$picture.again.png"
    echo "test-windows: the window at $place in $picture"
    shown_at=$place
  }

  # The X window that has the keyboard once it is not WINDOW (or, with
  # "back", once it is WINDOW again), some 10 seconds at most.
  await_focus() {
    local focus=
    for _ in $(seq 100); do
      focus=$(xdotool getwindowfocus 2>/dev/null) || true
      if [ "${2:-}" = back ]; then [ "$focus" = "$1" ] && return; else [ "$focus" != "$1" ] && return; fi
      sleep 0.1
    done
    echo "test-windows: the keyboard did not move as the run expected"
    exit 1
  }

  # A run as a user makes it on the window of the picture PICTURE: 41 typed
  # into the start number, where the focus starts; the sample chosen in the
  # file chooser, opened from its panel; Enter. The panel is found from the
  # pink status panel in the picture, which begins one pixel inside its
  # place in the client area, (197, 76); the chooser panel covers
  # (12, 110) to (175, 129).
  run_sample() {
    local pink pink_x pink_y
    # All of the listing read, so that no pipe closes early.
    pink=$(convert "$1" txt:- | awk "/#FF869B/ && !found { print \$1; found = 1 }")
    IFS=,: read -r pink_x pink_y _ <<<"$pink"
    xdotool type --delay 30 "41"
    xdotool mousemove --window "$window" $((pink_x - 198 + 93)) $((pink_y - 77 + 119)) click 1
    await_focus "$window"
    sleep 0.5
    xdotool type --delay 10 "Z:${work//\//\\}\\links.html"
    xdotool key Return
    await_focus "$window" back
    xdotool key Return
    for _ in $(seq 50); do [ "$(grep -c . "$work/links.db" 2>/dev/null)" = 3 ] && break; sleep 0.1; done
    iconv -f CP949 -t UTF-8 "$work/links.db" | cut -d "|" -f 1,2 | tr "\r\n" " " | grep -qx "42|Example Site 43|Example Links 44|Example News " \
      || { echo "test-windows: the run wrote no records 42 to 44 of the sample"; exit 1; }
  }

  start_program
  shoot "$artefacts/window.png"
  run_sample "$artefacts/window.png"
  shoot "$artefacts/window-run.png"
  stop_program

  # Again as a window manager frames it: the desktop centring must hold with
  # the manager'"'"'s frame, which is not the one Wine draws.
  openbox >/dev/null 2>&1 &
  manager=$!
  wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d Y /f >/dev/null 2>&1
  start_program
  shoot "$artefacts/window-openbox.png"
  stop_program
  kill "$manager" 2>/dev/null || true
  wait "$manager" 2>/dev/null || true
  IFS=x+ read -r width height left top <<<"$shown_at"
  desktop=$(xwininfo -root)
  desktop_width=$(sed -n "s/.*Width: *//p" <<<"$desktop")
  desktop_height=$(sed -n "s/.*Height: *//p" <<<"$desktop")
  centred="$(((desktop_width - width) / 2))+$(((desktop_height - height) / 2))"
  if [ "$left+$top" != "$centred" ]; then
    echo "test-windows: under openbox the window stands at $left+$top, not centred at $centred"
    exit 1
  fi
  echo "test-windows: under openbox the window stands centred at $centred"
' "$artefacts"

# The Windows archive: built, unpacked, and its converter run from there.
(cd build/windows && cpack >/dev/null)
archive=$(ls build/windows/packages/quorvane-*-win32.zip)
unpacked=$(mktemp -d)
unzip -q "$archive" -d "$unpacked"
for file in Quorvane.exe quorvane-convert.exe quorvane-export.exe links.html README.md LICENSE; do
  [ -f "$unpacked/$file" ] || { echo "test-windows: $file is missing from $archive"; exit 1; }
done
# The archive's sample is the repository's in code page 949.
iconv -f CP949 -t UTF-8 "$unpacked/links.html" | cmp -s - samples/links.html \
  || { echo "test-windows: the archive's links.html is not the sample in code page 949"; exit 1; }
# LC_ALL as well as LANG: where the locale is not installed, Wine takes the
# code page from LC_ALL's name alone, and code page 1252 cannot hold the
# Korean default date.
korean=(env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8)
(cd "$unpacked" && "${korean[@]}" wine quorvane-convert.exe --version && "${korean[@]}" wine quorvane-convert.exe -q -n 41 links.html)
[ "$(grep -c $'\r$' "$unpacked/links.db")" -eq 3 ] || { echo "test-windows: the archive's converter wrote no 3 records"; exit 1; }
# On a code page 949 system the records are code page 949 throughout: the
# sample's Korean beside the Korean default date.
iconv -f CP949 -t UTF-8 "$unpacked/links.db" | grep -q "예제 사이트" \
  || { echo "test-windows: the records are not Korean in code page 949"; exit 1; }
echo "test-windows: $archive unpacked and its converter ran under Wine"
rm -rf "$unpacked"
