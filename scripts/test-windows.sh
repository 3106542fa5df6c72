#!/usr/bin/env bash
# Builds the 32-bit Windows program with mingw-w64 and runs its tests under
# Wine inside a virtual X display: the conversion core's tests, the window's
# tests, and a screenshot of the window (build/windows/artefacts/window.png).
# Installs Wine for 32-bit programs when it is missing; safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
scripts/install-deps.sh wine wine32:i386 unzip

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
  echo "test-windows: preparing a Wine prefix (the first start is slow)"
  wineboot -i >/dev/null 2>&1
  wineserver -w
  # Windows that Wine frames itself, as there is no window manager here; and
  # the Korean font that the window asks for, by the name of a free one.
  wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
  wine reg add "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes" /v "굴림" /d "Baekmuk Gulim" /f >/dev/null 2>&1
  wineserver -w
  ctest --preset windows

  wine build/windows/win32/Quorvane.exe >/dev/null 2>&1 &
  program=$!
  # The screenshot is kept once the window is mapped and has painted: its
  # status panel shows a pink that nothing else on the screen has. At most
  # 150 tries, some 30 seconds.
  shown=
  for _ in $(seq 150); do
    window=$(xdotool search --name "Quorvane Version" 2>/dev/null | head -n 1) || true
    if [ -n "$window" ] && [[ $(xwininfo -id "$window" 2>/dev/null) == *"Map State: IsViewable"* ]]; then
      import -window root "$0/window.png"
      if [[ $(convert "$0/window.png" -format %c histogram:info:-) == *"#FF869B"* ]]; then
        shown=yes
        break
      fi
    fi
    sleep 0.2
  done
  kill "$program" 2>/dev/null || true
  [ -n "$shown" ] || { echo "test-windows: the window did not show within the tries"; exit 1; }
  wait "$program" 2>/dev/null || true
  echo "test-windows: screenshot in $0/window.png"
' "$artefacts"

# The Windows archive: built, unpacked, and its converter run from there.
(cd build/windows && cpack >/dev/null)
archive=$(ls build/windows/packages/quorvane-*-win32.zip)
unpacked=$(mktemp -d)
unzip -q "$archive" -d "$unpacked"
for file in Quorvane.exe quorvane-convert.exe README.md LICENSE; do
  [ -f "$unpacked/$file" ] || { echo "test-windows: $file is missing from $archive"; exit 1; }
done
cp samples/links.html "$unpacked/"
# LC_ALL as well as LANG: where the locale is not installed, Wine takes the
# code page from LC_ALL's name alone, and code page 1252 cannot hold the
# Korean default date.
korean=(env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8)
(cd "$unpacked" && "${korean[@]}" wine quorvane-convert.exe --version && "${korean[@]}" wine quorvane-convert.exe -q -n 41 links.html)
[ "$(grep -c $'\r$' "$unpacked/links.db")" -eq 3 ] || { echo "test-windows: the archive's converter wrote no 3 records"; exit 1; }
echo "test-windows: $archive unpacked and its converter ran under Wine"
rm -rf "$unpacked"
