#!/usr/bin/env bash
# Fails when a catalogue has a text with no translation or a translation whose text left the code:
# lupdate refreshes a copy of each catalogue from the sources, and the copy must have nothing
# unfinished or vanished. Usage: check_catalogues.sh LUPDATE SOURCE_ROOT
set -euo pipefail
lupdate="$1"
root="$2"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
for ts in "$root"/translations/vellamorine_*.ts; do
    name=$(basename "$ts")
    cp "$ts" "$tmp/$name"
    options=(-locations none)
    # English needs only the plural forms; its other texts are the source texts.
    [[ "$name" == *_en.ts ]] && options+=(-pluralonly)
    if ! "$lupdate" "${options[@]}" "$root/src" -ts "$tmp/$name" >"$tmp/$name.log" 2>&1; then
        cat "$tmp/$name.log"
        exit 1
    fi
    for kind in unfinished vanished obsolete; do
        if grep -q "type=\"$kind\"" "$tmp/$name"; then
            echo "$name: texts $kind (run: cmake --build build --target update_translations, then translate):"
            grep -B3 "type=\"$kind\"" "$tmp/$name" | grep '<source>' | sed 's/^ */    /'
            status=1
        fi
    done
done
exit $status
