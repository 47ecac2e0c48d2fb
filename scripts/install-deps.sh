#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the example need, when missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang-format git
    libgtest-dev libgmock-dev libbenchmark-dev
    libpugixml-dev libcli11-dev nlohmann-json3-dev libcpp-httplib-dev zlib1g-dev
    librsvg2-dev librsvg2-bin
    binutils-mingw-w64-i686 g++-mingw-w64-i686
    binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64 wine64
    chromium
    clang libclang-rt-14-dev
    # The Inkscape extensions run on Debian's python3 with the inkex module Inkscape ships
    # (it needs lxml, numpy and cssselect, which Inkscape only recommends); their tests
    # start Inkscape under xvfb-run and spread a batch with GNU parallel.
    inkscape python3 python3-lxml python3-numpy python3-cssselect xvfb xauth parallel
)
# The page's browser tests run on the machine's Node.js and npm (Debian's when there are none).
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}" >&2
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page's browser tests: playwright-core from the lock file (it downloads no browser; the
# tests drive Debian's chromium).
web_tests=tests/web
if [ ! -f "$web_tests/node_modules/.package-lock.json" ] ||
    [ "$web_tests/package-lock.json" -nt "$web_tests/node_modules/.package-lock.json" ]; then
    (cd "$web_tests" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
