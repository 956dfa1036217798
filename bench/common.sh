# Shared by the bench scripts: `bench_setup TARGET...` builds the targets in BUILD_DIR (default:
# build) and sets `build` and `work`, a fresh temporary folder removed on exit; the caller runs
# its programs with HOME and TMPDIR pointed into `work`, never at the real home folder (the cache
# folder, XDG_CACHE_HOME, is pointed there here).
bench_setup() {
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
