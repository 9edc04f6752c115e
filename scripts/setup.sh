#!/usr/bin/env bash
# Installs what building and testing Holmvale needs on Debian (apt; through
# sudo when not root), then configures and builds into $HV_BUILD_DIR
# (default: build). Extra CMake options can be passed as arguments.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ ccache pkg-config
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev
  mtools dosfstools
  libiso9660-dev xorriso 7zip
  xvfb xauth xdotool x11-utils openbox
  desktop-file-utils poppler-utils
  libglib2.0-dev cups printer-driver-cups-pdf
  libblkid-dev libfdisk-dev fdisk qemu-utils e2fsprogs xorriso
  clang
  libfuse3-dev fuse3 rsync mousepad
  qemu-system-x86 nasm
  ripgrep
  librsvg2-bin dpkg-dev lintian appstream file man-db bash-completion
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

build="${HV_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" --parallel
