#!/usr/bin/env bash
# Checks of the program as installed: check_install.sh desktop|layout|manual SOURCE_DIR BUILD_DIR VERSION CLI
#   desktop  the desktop entry and the AppStream metainfo pass their validators, and the metainfo's
#            newest release is the program's version
#   layout   `cmake --install` into a temporary folder lays out every file a desktop expects
#   manual   the manual page names every option that `vellamorine-cli --help` lists
set -euo pipefail
what="$1" source_dir="$2" build_dir="$3" version="$4" cli="$5"
metainfo="$source_dir/assets/org.vellamorine.Vellamorine.metainfo.xml"

case "$what" in
desktop)
    desktop-file-validate "$source_dir/assets/vellamorine.desktop"
    appstreamcli validate --no-net "$metainfo" >/dev/null
    newest="$(grep -o '<release version="[^"]*"' "$metainfo" | head -1 | cut -d'"' -f2)"
    if [ "$newest" != "$version" ]; then
        echo "the metainfo's newest release is $newest, the program's version is $version" >&2
        exit 1
    fi
    ;;
layout)
    stage="$(mktemp -d)"
    trap 'rm -rf "$stage"' EXIT
    DESTDIR="$stage" cmake --install "$build_dir" --prefix /usr >/dev/null
    status=0
    for f in bin/vellamorine bin/vellamorine-cli \
        share/applications/vellamorine.desktop \
        share/metainfo/org.vellamorine.Vellamorine.metainfo.xml \
        share/icons/hicolor/scalable/apps/vellamorine.svg \
        share/man/man1/vellamorine.1.gz share/man/man1/vellamorine-cli.1.gz \
        share/doc/vellamorine/copyright share/doc/vellamorine/changelog.gz \
        share/doc/vellamorine/THIRD_PARTY_NOTICES.txt; do
        [ -s "$stage/usr/$f" ] || { echo "missing after install: /usr/$f" >&2; status=1; }
    done
    [ -x "$stage/usr/bin/vellamorine-cli" ] || { echo "vellamorine-cli is not executable" >&2; status=1; }
    # The licence is told the same way everywhere: GPL-3.0-or-later, every linked component named.
    grep -q '^License: GPL-3+$' "$stage/usr/share/doc/vellamorine/copyright" \
        || { echo "the copyright file does not license the program under GPL-3+" >&2; status=1; }
    if grep -qi 'proprietary\|all rights reserved' "$stage/usr/share/doc/vellamorine/copyright"; then
        echo "the copyright file still claims a proprietary licence" >&2; status=1
    fi
    for component in Qt libexiv2 libheif ffmpegthumbnailer zlib SQLite nlohmann-json ExifTool; do
        grep -q "$component" "$stage/usr/share/doc/vellamorine/THIRD_PARTY_NOTICES.txt" \
            || { echo "THIRD_PARTY_NOTICES.txt does not name $component" >&2; status=1; }
    done
    [ -s "$build_dir/bin/THIRD_PARTY_NOTICES.txt" ] \
        || { echo "THIRD_PARTY_NOTICES.txt is not beside the program in the build folder" >&2; status=1; }
    exit $status
    ;;
manual)
    page="$source_dir/assets/vellamorine-cli.1"
    status=0
    options="$(HOME="$(mktemp -d)" "$cli" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)"
    [ -n "$options" ] || { echo "--help lists no options" >&2; exit 1; }
    for option in $options; do
        # roff writes each "-" of an option as "\-".
        escaped="$(printf '%s' "$option" | sed 's/-/\\-/g')"
        grep -qF -- "$escaped" "$page" || { echo "the manual page does not mention $option" >&2; status=1; }
    done
    for command in preview rename undo formats; do
        grep -q "^\.B vellamorine-cli $command" "$page" || { echo "the manual page lacks '$command'" >&2; status=1; }
    done
    exit $status
    ;;
esac
