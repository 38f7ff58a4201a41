#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need; only what is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkgconf
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-multimedia-dev qt6-serialport-dev
    libsqlcipher-dev libssl-dev libxdo-dev libx11-dev
    # The order of letters the tables sort titles by.
    libicu-dev
    # The picture benchmarks compare with libjpeg itself.
    libjpeg-dev
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good
    fonts-dejavu-core
    # The real-session scenarios run the program on their own X server with a window manager.
    xvfb xauth openbox
)
for option in "$@"; do
    case "$option" in
        --screenshots) packages+=(imagemagick) ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
