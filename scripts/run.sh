#!/usr/bin/env bash
# The run command: installs what is missing, builds, and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
# Given nothing, the run command plays the demo machine.
if [ $# -eq 0 ]; then
    set -- build/demo/mpu4demo/mpu4demo.gam
fi
exec build/app/zendry "$@"
