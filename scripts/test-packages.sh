#!/usr/bin/env bash
# Builds the packages, lints the Debian one, installs it on this machine,
# uses what it installed (the converter, and the window under Xvfb), removes
# it and checks that nothing of it is left. Needs root (or sudo) to install.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

(cd build/default && cpack >/dev/null)
deb=$(ls build/default/packages/quorvane_*_amd64.deb)
echo "test-packages: $deb"
lintian --fail-on error --tag-display-limit 0 "$deb"

# Everything under the system's directories but the caches that the
# desktop's triggers keep, before and after, to find what stays behind.
snapshot() {
  find /usr /etc /opt -xdev \( -name '*.cache' -o -path /usr/share/man/index.db \) -prune -o -print 2>/dev/null | sort
}
before=$(mktemp)
after=$(mktemp)
work=$(mktemp -d)
trap 'rm -rf "$before" "$after" "$work"' EXIT
snapshot > "$before"

"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "./$deb" >/dev/null
dpkg-query -W quorvane

/usr/bin/quorvane-convert --version
(cd "$work" && /usr/bin/quorvane-convert --quiet --start 41 /usr/share/doc/quorvane/examples/links.html)
head -c 200 "$work/links.db"; echo
[ "$(grep -c $'\r$' "$work/links.db")" -eq 3 ] || { echo "test-packages: the installed converter wrote no 3 records"; exit 1; }
man -w quorvane-convert >/dev/null 2>&1 || [ -f /usr/share/man/man1/quorvane-convert.1.gz ]
# The installed export gives the records back as a bookmark file.
/usr/bin/quorvane-export --db "$work/links.db" -o "$work/bookmarks.html"
[ "$(grep -c '<DT><A HREF=' "$work/bookmarks.html")" -eq 3 ] || { echo "test-packages: the installed export wrote no 3 links"; exit 1; }
[ -f /usr/share/man/man1/quorvane-export.1.gz ] || { echo "test-packages: no manual page of quorvane-export"; exit 1; }
# Korean messages and manual pages for a Korean user.
korean=$(LANG=ko_KR.UTF-8 LC_ALL= LANGUAGE= /usr/bin/quorvane-convert --bogus 2>&1 || true)
[[ $korean == *"알 수 없는 옵션 '--bogus'"* ]] || { echo "test-packages: no Korean message: $korean"; exit 1; }
for page in quorvane quorvane-convert quorvane-export; do
  [ -f /usr/share/man/ko/man1/$page.1.gz ] || { echo "test-packages: no Korean manual page of $page"; exit 1; }
done
LANG=ko_KR.UTF-8 man -w quorvane-convert | grep -q '/ko/' || { echo "test-packages: man finds no Korean page"; exit 1; }

# The installed window opens and ends with 0 when it is closed.
xvfb-run -a bash -c '
  /usr/bin/quorvane & app=$!
  for _ in $(seq 100); do
    window=$(xdotool search --name "Quorvane Version" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "test-packages: the installed window did not open"; kill $app; exit 1; }
  '"$PWD"'/build/default/qt/close-window "$window"
  wait $app'
echo "test-packages: the installed window opened and closed with status 0"

"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y quorvane >/dev/null
if dpkg-query -W quorvane 2>/dev/null | grep -q .; then
  dpkg-query -W -f='${Status}\n' quorvane | grep -q 'not-installed' || { echo "test-packages: still installed"; exit 1; }
fi
snapshot > "$after"
if ! diff -u "$before" "$after"; then
  echo "test-packages: the package left the files above behind"
  exit 1
fi
echo "test-packages: removed without a trace"
