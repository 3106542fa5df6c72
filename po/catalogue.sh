#!/usr/bin/env bash
# The messages the programs write, gathered from the sources by xgettext.
# Usage: catalogue.sh check SOURCE_DIR   fails when a catalogue misses a
#                                        message or holds a fuzzy one
#        catalogue.sh update SOURCE_DIR  writes po/quorvane.pot and merges it
#                                        into every po/LANG.po
set -euo pipefail
action=$1 source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$source"
find cli conversion directory platform -name '*.cpp' -o -name '*.h' | LC_ALL=C sort >"$work/files"
xgettext --from-code=UTF-8 --language=C++ --qt --keyword=_ --keyword=N_ --keyword=P_:1,2 \
  --flag=Substitute:1:pass-qt-format --flag=_:1:qt-format --flag=N_:1:qt-format --flag=P_:1:qt-format --flag=P_:2:qt-format --add-comments=TRANSLATORS: --sort-by-file \
  --package-name=Quorvane --msgid-bugs-address=quorvane@example.org \
  --files-from="$work/files" -o "$work/quorvane.pot"

status=0
for language in $(cat po/LINGUAS); do
  if [ "$action" = update ]; then
    msgmerge --quiet --update --backup=none --no-fuzzy-matching --sort-by-file "po/$language.po" "$work/quorvane.pot"
    continue
  fi
  msgmerge --quiet --no-fuzzy-matching "po/$language.po" "$work/quorvane.pot" -o "$work/$language.po"
  statistics=$(msgfmt --check --statistics -o /dev/null "$work/$language.po" 2>&1)
  echo "po/$language.po: $statistics"
  if [[ $statistics == *untranslated* || $statistics == *fuzzy* ]]; then
    msgattrib --untranslated "$work/$language.po" | grep -A1 '^msgid' | head -40
    msgattrib --only-fuzzy "$work/$language.po" | grep -A1 '^msgid' | head -40
    status=1
  fi
  # What scripts read stays as it is: every option and file name of a
  # message is in its translation too.
  kept=$(msgexec -i "$work/$language.po" bash -c '
    [ -n "$MSGEXEC_MSGID" ] || exit 0
    translation=$(cat)
    for name in $(grep -oE -- "--[a-z-]+|[a-z]+\.(db|txt|def|bak|html)" <<<"$MSGEXEC_MSGID" | sort -u); do
      [[ $translation == *"$name"* ]] || echo "$0: $name is missing from the translation of \"${MSGEXEC_MSGID:0:60}\""
    done' "po/$language.po")
  if [ -n "$kept" ]; then
    echo "$kept"
    status=1
  fi
  # Obsolete entries: messages the sources no longer have.
  if grep -q '^#~' "$work/$language.po"; then
    echo "po/$language.po holds messages the sources no longer have; run po/catalogue.sh update"
    status=1
  fi
done
[ "$action" != update ] || cp "$work/quorvane.pot" po/quorvane.pot
exit $status
