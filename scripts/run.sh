#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the screensaver and starts it
# full screen. Extra arguments replace the default switch "/s".
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target varnholm3d
if [ $# -eq 0 ]; then set -- /s; fi
exec build/saver/varnholm3d "$@"
