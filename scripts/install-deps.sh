#!/usr/bin/env bash
# Installs the Debian packages that building, testing or benchmarking needs and this machine lacks.
# Usage: scripts/install-deps.sh [build|bench|fuzz|format]...   (build is always included)
set -euo pipefail

packages=(cmake ninja-build g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev locales procps dbus-daemon xvfb xauth x11-utils
    libxcb1-dev libxcb-keysyms1-dev libxcb-xfixes0-dev libxcb-xtest0-dev x11proto-dev libxcb-damage0-dev openssl)
# The notification server that the notifier's round-trip test posts to.
packages+=(dunst)
# The tray host and the pointer and key events of the shell's desktop tests.
packages+=(trayer xdotool)
# The accessibility bus and the AT-SPI client (Debian's python3) that reads the widgets as a screen reader does.
packages+=(at-spi2-core gir1.2-atspi-2.0 python3-gi)
# The panel's watch for presses that go to other programs' windows (XInput 2 raw events).
packages+=(libxcb-xinput-dev)
# The nested Wayland compositor with its XWayland, and Qt's Wayland platform, of the Wayland tests.
packages+=(weston xwayland qt6-wayland)
for extra in "$@"; do
    case "$extra" in
        build) ;;
        bench) packages+=(iproute2 lsof strace trayer) ;;
        # clang with its libFuzzer and sanitizer runtimes, for `make fuzz` alone.
        fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
        # The formatter of `make format` and of CI's format check.
        format) packages+=(clang-format git) ;;
        *) echo "unknown package set: $extra" >&2; exit 2 ;;
    esac
done

# The views: bundled SVG symbols and the interface's fonts.
packages+=(qt6-svg-dev libqt6svg6 fonts-inter fonts-jetbrains-mono fonts-dejavu-core)

missing=()
for pkg in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
fi

echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
# sudo clears the environment, so the front end is set on the far side of it.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
