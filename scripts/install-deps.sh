#!/usr/bin/env bash
# Installs the Debian packages that building and testing Quorvane need and
# that this machine lacks, and the packages named as arguments besides.
# Safe to run again: it installs nothing twice.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config libgtest-dev
  # the messages' catalogues (msgfmt, xgettext) and the Korean locale that
  # the command line's Korean tests run in, with the C library's Korean reasons
  gettext locales libc-l10n
  # PCRE2, for the patterns of a directory's links.def: of the engines Debian
  # carries, the one whose syntax and backtracking are Perl's own (atomic
  # groups, possessives, lookbehind, conditions, \R \h \K, branch reset, and
  # what a capture holds after a failed branch), with a count of its steps
  # instead of a clock. Debian builds it for Linux only, so the Windows
  # cross-build compiles the same version from Debian's source package,
  # unpacked below (dpkg-dev, listed with the packages, unpacks it)
  libpcre2-dev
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
  # the fault tests that fail one system call of a real run
  strace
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

# PCRE2's sources, of the version the Linux build links, for the Windows
# cross-build to compile (cmake/QuorvanePcre2.cmake), unpacked as Debian
# builds them into one fixed folder, as googletest puts its own in /usr/src.
# apt needs a deb-src line beside each deb line for that; they name the same
# archives.
pcre2_sources=/usr/local/src/pcre2
if [ ! -f "$pcre2_sources/CMakeLists.txt" ]; then
  if ! apt-get source --print-uris pcre2 >/dev/null 2>&1; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        | "${sudo[@]}" tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
    else
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list \
        | "${sudo[@]}" tee /etc/apt/sources.list.d/debian-src.list >/dev/null
    fi
    "${sudo[@]}" apt-get update
  fi
  pcre2_version=$(dpkg-query -W -f='${source:Version}' libpcre2-dev)
  unpacked=$(mktemp -d)
  (cd "$unpacked" && apt-get source "pcre2=$pcre2_version")
  "${sudo[@]}" mkdir -p "$(dirname "$pcre2_sources")"
  "${sudo[@]}" mv "$unpacked"/pcre2-*/ "$pcre2_sources"
  rm -rf "$unpacked"
fi

# The Korean locale that the tests run the programs in: without it the
# system falls back to English messages and to ASCII file names.
if ! locale -a 2>/dev/null | grep -qi '^ko_KR\.utf-\?8$'; then
  "${sudo[@]}" localedef -i ko_KR -f UTF-8 ko_KR.UTF-8
fi
