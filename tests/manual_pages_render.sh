#!/usr/bin/env bash
# The manual pages render without a warning from man or groff (a character
# the output device cannot show, a request it does not know) in the locale
# given: the English pages in the C locale, whose terminal shows ASCII only,
# and every page in the Korean locale. A page written in Korean is set
# left-aligned: justified, its lines would open wide gaps between words.
# Usage: manual_pages_render.sh LOCALE PAGE...
set -euo pipefail
locale=$1
shift
command -v man >/dev/null || { echo "man is not installed"; exit 77; }
hangul='[\x{AC00}-\x{D7A3}]'
status=0
for page in "$@"; do
  if ! warnings=$(LANG=$locale LC_ALL= LANGUAGE= MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null); then
    echo "$page: man failed in $locale: $warnings"
    status=1
    continue
  fi
  if [ -n "$warnings" ]; then
    echo "$page warns in $locale:"
    echo "$warnings"
    status=1
  fi
  if LC_ALL=C.UTF-8 grep -qP "$hangul" "$page"; then
    # Between the header and the footer, whose fields are spread apart.
    gaps=$(LANG=$locale LC_ALL= LANGUAGE= MANWIDTH=80 man -l "$page" 2>/dev/null | sed '1d;$d' \
      | LC_ALL=C.UTF-8 grep -P "$hangul" | LC_ALL=C.UTF-8 grep -P '\S  +\S' || true)
    if [ -n "$gaps" ]; then
      echo "$page is justified in $locale, with gaps between words:"
      echo "$gaps" | head -5
      status=1
    fi
  fi
done
[ $status -ne 0 ] || echo "$# pages render without a warning in $locale"
exit $status
