#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The translation template holds every text of the sources, and the German catalogue translates
# every one: lupdate over the sources must find nothing new, nothing gone and nothing unfinished.
set -u
lupdate="$1"
top="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for ts in "$top"/translations/*.ts; do
    failed=0
    copy="$work/$(basename "$ts")"
    cp "$ts" "$copy"
    # The English catalogue holds the plural forms only: brought up to date, it stays the same.
    if [[ "$ts" == *_en.ts ]]; then
        (cd "$top" && "$lupdate" -pluralonly -no-obsolete -locations none src resources -ts "$copy" >/dev/null 2>&1)
        if ! diff -u "$ts" "$copy" || grep -q 'type="unfinished"' "$ts"; then
            echo "$ts: plural forms missing or untranslated; run lupdate -pluralonly (see README)"
            status=1
        else
            echo "$ts: every plural form translated"
        fi
        continue
    fi
    report=$(cd "$top" && "$lupdate" -no-obsolete -locations none src resources -ts "$copy" 2>&1)
    found=$(sed -n 's/.*Found \([0-9]*\) source text(s) (\([0-9]*\) new and \([0-9]*\) already existing).*/\1 \2 \3/p' <<< "$report")
    read -r total new existing <<< "$found"
    before=$(grep -c "<source>" "$ts")
    if [ -z "$found" ]; then
        echo "$ts: lupdate said: $report"; status=1; continue
    fi
    if [ "$new" -ne 0 ]; then
        echo "$ts: $new source texts are not in the template; run lupdate (see README):"
        diff <(grep -o "<source>.*</source>" "$ts") <(grep -o "<source>.*</source>" "$copy") | grep '^>'
        failed=1
    fi
    if [ "$before" -ne "$existing" ]; then
        echo "$ts: $((before - existing)) texts are no longer in the sources; run lupdate"
        failed=1
    fi
    unfinished=$(grep -c 'type="unfinished"' "$ts")
    if [ "$unfinished" -ne 0 ]; then
        echo "$ts: $unfinished texts are not translated"; failed=1
    fi
    if [ "$failed" -eq 0 ]; then
        echo "$ts: $total texts, all in the template and translated"
    else
        status=1
    fi
done
exit $status
