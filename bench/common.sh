# Shared by the bench scripts: `bench_setup TARGET...` builds the targets in BUILD_DIR (default:
# build) and sets `build` and `work`, a fresh temporary folder removed on exit; the caller runs
# its programs with HOME and TMPDIR pointed into `work`, never at the real home folder (the cache
# folder, XDG_CACHE_HOME, is pointed there here).
bench_setup() {
    # The benches read the programs' English output; the programs follow the locale.
    export LC_ALL=C.UTF-8 LANGUAGE=
    root="$(cd "$(dirname "${BASH_SOURCE[1]}")/.." && pwd)"
    build="${BUILD_DIR:-build}"
    case "$build" in /*) ;; *) build="$root/$build" ;; esac
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLAMORINE_WERROR=ON >/dev/null
    fi
    local target
    for target in "$@"; do
        cmake --build "$build" --target "$target" -j2 >/dev/null
    done
    work="$(mktemp -d "${TMPDIR:-/tmp}/vellamorine-bench-XXXXXX")"
    trap 'rm -rf "$work"' EXIT
    # The programs' metadata cache stays inside `work` too.
    export XDG_CACHE_HOME="$work/home/.cache"
}

# `stamp_jpegs NAME FILES`: FILES copies of one small camera JPEG stripped of its tags, each stamped with
# its own capture time, in $work/fixture (IMG_00001.jpg, ...); HOME is pointed at $work/home. NAME goes
# into the message when the camera file is missing.
stamp_jpegs() {
    local name="$1" files="$2" corpus template_source args i s file
    corpus="${VELLAMORINE_CORPUS_DIR:-$root/../shared/corpus}"
    [ -d "$corpus" ] || corpus=/work/shared/corpus
    template_source="$corpus/exif-samples/Canon_40D.jpg"
    [ -f "$template_source" ] || { echo "$name: camera file not found: $template_source" >&2; exit 1; }
    export HOME="$work/home" TMPDIR="$work"
    mkdir -p "$HOME" "$work/fixture"
    cp "$template_source" "$work/template.jpg"
    chmod u+w "$work/template.jpg"
    exiftool -q -q -overwrite_original -all= "$work/template.jpg"
    args="$work/stamp.args"
    : >"$args"
    for i in $(seq 1 "$files"); do
        file="$work/fixture/$(printf 'IMG_%05d.jpg' "$i")"
        cp "$work/template.jpg" "$file"
        s=$((i * 7))
        printf -- '-overwrite_original\n-DateTimeOriginal=2023:06:%02d %02d:%02d:%02d\n%s\n-execute\n' \
            $((1 + s / 86400)) $((s / 3600 % 24)) $((s / 60 % 60)) $((s % 60)) "$file" >>"$args"
    done
    exiftool -q -@ "$args" >/dev/null
}

# Timing helpers of the benches that compare whole commands.
now() { date +%s.%N; }
# Seconds taken by a command; its output goes to $work/last.out and $work/last.err.
timed() {
    local t0 t1
    t0=$(now)
    "$@" >"$work/last.out" 2>"$work/last.err" || { cat "$work/last.err" >&2; exit 1; }
    t1=$(now)
    awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}'
}
# An empty metadata cache for the next run.
fresh_cache() {
    rm -rf "$work/cache"
    export XDG_CACHE_HOME="$work/cache"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {print a / b}'; }

# A second preview of $work/fixture ($files files) after a first one with an empty cache: sets first_s
# and second_s, and fails when the second read any file again. Also sets exiftool_first_s, a first
# preview with an empty cache that reads every file with ExifTool (--exiftool-only), the first
# preview the second-preview target was set against. $1 names the bench.
second_preview() {
    fresh_cache
    first_s=$(timed "$cli" preview "$work/fixture")
    second_s=$(timed "$cli" preview --verbose "$work/fixture")
    grep -q "Metadata of $files files came from the metadata cache, 0 were read" "$work/last.err" \
        || { echo "$1: the second preview read files again" >&2; exit 1; }
    fresh_cache
    exiftool_first_s=$(timed "$cli" preview --exiftool-only "$work/fixture")
}
# `summary NAME TARGET RATIO...`: the median, minimum and maximum of the rounds' ratios.
summary() {
    local name="$1" target="$2"
    shift 2
    local sorted median
    sorted=$(printf '%s\n' "$@" | sort -g)
    median=$(echo "$sorted" | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}')
    printf '%-8s median ratio %.3f (min %.3f, max %.3f, target %s)\n' "$name" "$median" \
        "$(echo "$sorted" | head -n1)" "$(echo "$sorted" | tail -n1)" "$target"
}
