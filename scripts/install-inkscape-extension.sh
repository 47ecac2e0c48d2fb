#!/usr/bin/env bash
# Installs the four filters as Inkscape extensions (Extensions > KMT Paths) for this user:
#   scripts/install-inkscape-extension.sh [--qvhost PATH] [--dir DIR]
# copies integrations/inkscape/*.inx and qv27_filter.py into DIR (default: Inkscape's user
# extension folder, $INKSCAPE_PROFILE_DIR/extensions or ~/.config/inkscape/extensions) and
# points them at qvhost (default: build/qvhost of this repository, which must be built).
# Run it again after rebuilding elsewhere; it replaces only its own files.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
qvhost="$repo/build/qvhost"
dir="${INKSCAPE_PROFILE_DIR:-$HOME/.config/inkscape}/extensions"

while (($#)); do
    case "$1" in
        --qvhost) qvhost=${2:?--qvhost needs a path}; shift 2 ;;
        --dir) dir=${2:?--dir needs a folder}; shift 2 ;;
        -h | --help) sed -n 2,7p "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "install-inkscape-extension.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
    esac
done

if [ ! -x "$qvhost" ] || [ -d "$qvhost" ]; then
    echo "install-inkscape-extension.sh: '$qvhost' is not an executable qvhost" \
        "(build it with scripts/build.sh, or give --qvhost PATH)" >&2
    exit 1
fi
qvhost=$(cd "$(dirname "$qvhost")" && pwd)/$(basename "$qvhost")

# The extension runs on Debian's python3 with the inkex module Inkscape ships.
if ! PYTHONPATH=/usr/share/inkscape/extensions /usr/bin/python3 -c 'import inkex' 2>/dev/null; then
    echo "install-inkscape-extension.sh: warning: /usr/bin/python3 cannot import Inkscape's" \
        "inkex module (scripts/install-deps.sh installs inkscape and its Python packages)" >&2
fi

mkdir -p "$dir"
src="$repo/integrations/inkscape"
for file in "$src"/*.inx "$src/qv27_filter.py"; do
    install -m 0644 "$file" "$dir/$(basename "$file")"
done
chmod 0755 "$dir/qv27_filter.py"
printf '%s\n' "$qvhost" >"$dir/qvhost-path.tmp"
mv "$dir/qvhost-path.tmp" "$dir/qvhost-path"
echo "Installed the QV27 extensions in $dir (qvhost: $qvhost)."
echo "Restart Inkscape: they are under Extensions > KMT Paths."
