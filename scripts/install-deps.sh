#!/usr/bin/env bash
# Installs, only when missing, the Debian packages needed to build, run and test Vellamorine.
# `install-deps.sh fuzz` adds the compiler and libFuzzer that only `make fuzz` needs.
set -euo pipefail

packages=(
    cmake
    make
    g++
    qt6-base-dev
    qt6-l10n-tools
    qt6-tools-dev
    qt6-translations-l10n
    qt6-svg-dev
    qt6-qpa-plugins
    libqt6svg6
    libqt6sql6-sqlite
    libsqlite3-dev
    libimage-exiftool-perl
    libexiv2-dev
    exiv2
    # Thumbnails: HEIC/HEIF/AVIF pictures, video frames, the PNG text entries of the shared cache.
    libheif-dev
    libffmpegthumbnailer-dev
    zlib1g-dev
    qt6-image-formats-plugins
    nlohmann-json3-dev
    fonts-dejavu-core
    fonts-symbola
    fonts-droid-fallback
    desktop-file-utils
    appstream
    dpkg-dev
    # A real exFAT card for the tests of cards (a case-blind, FUSE-mounted disk); they skip without it.
    exfatprogs
    exfat-fuse
)
if [ "${1:-}" = fuzz ]; then
    packages+=(clang-14 libfuzzer-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo_cmd=(sudo)
    else
        echo "install-deps: missing packages (${missing[*]}) and not root; install them first." >&2
        exit 1
    fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
