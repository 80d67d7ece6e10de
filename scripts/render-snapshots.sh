#!/usr/bin/env bash
# Renders the screens with the demonstration data into FOLDER/light and FOLDER/dark, the
# same on every machine: the offscreen platform at scale 1, no desktop session, and a home
# folder of its own (so that no user font or locale setting reaches the pictures).
# Usage: scripts/render-snapshots.sh EXECUTABLE FOLDER
set -euo pipefail

executable=$(readlink -f "$1")
folder="$2"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

render() {
    env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/config" \
        XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home" LANG=C.UTF-8 TZ=UTC \
        QT_QPA_PLATFORM=offscreen "$executable" --snapshot "$@"
}

render "$folder/light"
render "$folder/dark" --dark
