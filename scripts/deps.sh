#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need,
# asking apt-get only when one of them is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libgtk-3-dev libarchive-dev zlib1g-dev libvorbis-dev
  libpng-dev libjpeg-dev libstb-dev libfreetype-dev fonts-dejavu-core
  libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  xvfb xauth libarchive-tools ccache libxtst-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
