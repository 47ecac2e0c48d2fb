#!/usr/bin/env bash
# Builds qvhost and the plug-ins and runs the bundled example: the example drawing goes
# through the host and out again as SVG and PNG, in out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
mkdir -p out
build/qvhost list
build/qvhost apply angulon examples/shapes.svg -o out/shapes-angulon.svg --png out/shapes-angulon.png
echo "Wrote out/shapes-angulon.svg and out/shapes-angulon.png"
