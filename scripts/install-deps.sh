#!/usr/bin/env bash
# Installs the Debian packages that building and testing Quorvane need and
# that this machine lacks, and the packages named as arguments besides.
# Safe to run again: it installs nothing twice.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config libgtest-dev
  # the messages' catalogues (msgfmt, xgettext) and the Korean locale that
  # the command line's Korean tests run in
  gettext locales
  # Boost.Regex, for the patterns of a directory's links.def: one engine for
  # both builds, header-only since Boost 1.76, so the Windows cross-build
  # uses the same headers (Debian has no PCRE2 for mingw)
  libboost1.81-dev
  # a small, fast hash of the addresses a directory holds, as plain headers
  libxxhash-dev
  # the Qt window, its tests in a real X window (with and without a window
  # manager), Korean fonts like Gulim with real bold faces, and Qt's own
  # Korean texts
  qt6-base-dev libgl-dev libx11-dev xvfb xauth xdotool x11-utils x11-apps imagemagick openbox
  fonts-nanum qt6-translations-l10n
  # the fuzz targets (clang with libFuzzer)
  clang libclang-rt-14-dev
  # the benchmarks: their build, timing, chart, peak memory and scripted contenders
  libbenchmark-dev hyperfine gnuplot-nox time perl python3
  # the 32-bit Windows program: the mingw-w64 cross-compilers and GoogleTest's
  # sources to build for it (Wine comes with scripts/test-windows.sh)
  g++-mingw-w64-i686 googletest
  # the packages: their dependencies, lint and a manual page reader
  dpkg-dev lintian man-db
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is installed"
else
  echo "install-deps: installing ${missing[*]}"
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The Korean locale that the tests run the programs in: without it the
# system falls back to English messages and to ASCII file names.
if ! locale -a 2>/dev/null | grep -qi '^ko_KR\.utf-\?8$'; then
  "${sudo[@]}" localedef -i ko_KR -f UTF-8 ko_KR.UTF-8
fi
