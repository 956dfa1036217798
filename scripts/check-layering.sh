#!/usr/bin/env bash
# Fails when a source folder includes a folder it must not know (see each folder's README.md):
# the naming rules know no metadata, the metadata reader knows no planner, only the metadata stage and
# the worker know the metadata cache, and nothing but the window itself includes the window: panels,
# dialogs, controllers and presentation speak to it through signals and interfaces.
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
declare -A allowed=(
    [core/records]="records"
    [core/naming]="records naming"
    [core/selection]="records naming selection"
    [core/config]="records naming config"
    [core/cache]="records cache"
    [core/metadata]="records naming cache metadata"
    [core/engine]="records naming cache metadata selection config engine"
    [core/thumbnails]="records thumbnails"
    [gui/presentation]="records naming config presentation dialogs"
    [gui/dialogs]="records naming metadata selection config engine presentation dialogs"
    [gui/panels]="records naming metadata selection config engine thumbnails presentation dialogs panels"
    [gui/controllers]="records naming metadata selection config engine presentation dialogs panels controllers"
    [gui/window]="records naming metadata selection config engine thumbnails presentation dialogs panels controllers window"
)
status=0
for folder in "${!allowed[@]}"; do
    dir="$root/src/$folder"
    [ -d "$dir" ] || continue
    while IFS=: read -r file line include; do
        top="${include#*\"}"
        top="${top%%/*}"
        case " ${allowed[$folder]} " in
            *" $top "*) ;;
            *) echo "$file:$line: $folder may not include $top/"; status=1 ;;
        esac
    done < <(grep -Hn '^#include "[a-z_]*/' "$dir"/*.h "$dir"/*.cpp 2>/dev/null || true)
done
stray=$(find "$root/src/core" "$root/src/gui" -maxdepth 1 \( -name '*.h' -o -name '*.cpp' \) | head -5)
if [ -n "$stray" ]; then
    echo "source files directly in src/core or src/gui (give them a subsystem folder):"; echo "$stray"
    status=1
fi
exit $status
