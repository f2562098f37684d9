#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build, run and test Tandemix.
# Safe to run again: packages already present and DuckDB already unpacked are skipped.
#
# Run it as yourself: the Debian packages are installed through sudo, which asks for your password
# only when a package is missing; everything else (npm fetches into third_party/) runs as you, so
# that your checkout stays yours. Run as root (a container, CI) it installs without sudo.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# How long to wait for another package manager (the automatic updates of a machine just booted, a
# software centre) to let go of the package lock before giving up.
lock_wait_s=1800

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-tools-dev qt6-tools-dev-tools qt6-shadertools-dev
  qt6-serialport-dev qt6-multimedia-dev qt6-svg-dev qt6-5compat-dev
  qt6-l10n-tools
  libqt6svg6 libqt6sql6-sqlite libqt6opengl6-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-templates qml6-module-qtquick-window qml6-module-qtquick-dialogs
  qml6-module-qtquick-shapes qml6-module-qtqml-workerscript qml6-module-qtqml
  qml6-module-qtqml-models qml6-module-qt-labs-settings qml6-module-qt-labs-platform
  qml6-module-qt-labs-folderlistmodel
  qml6-module-qt5compat-graphicaleffects
  qml6-module-qtmultimedia qml6-module-qttest qml6-module-qtcore
  qtkeychain-qt6-dev libsodium-dev libmosquitto-dev mosquitto socat openssl
  gnome-keyring libsecret-tools dbus dbus-x11 xvfb xauth libgl1-mesa-dri mesa-utils
  fonts-roboto-unhinted fonts-jetbrains-mono fonts-material-design-icons-iconfont
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  gstreamer1.0-tools
  libbenchmark-dev sqlite3 curl ca-certificates lld iproute2
  # The fuzz targets (tests/*/fuzz_*.cpp) build only with clang and its libFuzzer runtime.
  clang libclang-rt-dev
)

# The command prefix that gives the package manager root: none as root, sudo for a user who has it.
# Without either it says what to run instead and fails.
root_prefix() {
  if [ "$(id -u)" -eq 0 ]; then
    return 0
  fi
  if command -v sudo >/dev/null 2>&1; then
    echo sudo
    return 0
  fi
  echo "setup: installing $* needs root, and sudo is not installed. Install them as root, then run" \
       "this again as yourself:" >&2
  echo "  su -c 'apt-get install -y --no-install-recommends $*'" >&2
  return 1
}

# apt-get as root, in English (its lock message is looked for) and without questions.
as_root_apt_get() {
  ${prefix:+"$prefix"} env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get "$@"
}

# apt-get install waits for the package lock by itself; apt-get update has no time-out for the lock
# of the package lists, so it is tried again here while another package manager holds that lock.
update_package_lists() {
  local deadline=$((SECONDS + lock_wait_s)) output
  until output="$(as_root_apt_get update -qq 2>&1)"; do
    if [ "$SECONDS" -ge "$deadline" ] || ! grep -q "Could not get lock" <<<"$output"; then
      printf '%s\n' "$output" >&2
      return 1
    fi
    echo "setup: another package manager holds the package lists; waiting for it"
    sleep 2
  done
}

# One query for all of them; a package the machine has never heard of is not listed.
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
# npm fetches DuckDB, the icon fonts and the S7 test server below.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
  prefix="$(root_prefix "${missing[@]}")" || exit 1
  echo "setup: installing ${missing[*]}"
  update_package_lists
  as_root_apt_get -o DPkg::Lock::Timeout="$lock_wait_s" install -y -qq --no-install-recommends "${missing[@]}"
fi

# DuckDB: shared library and its C header, unpacked beside the sources (git-ignored).
duck="$root/third_party/duckdb"
if [ ! -f "$duck/libduckdb.so" ] || [ ! -f "$duck/duckdb.h" ]; then
  echo "setup: fetching DuckDB 1.4.4"
  mkdir -p "$duck"
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  (cd "$tmp" && npm pack --silent @duckdb/node-bindings-linux-x64@1.4.4-r.4 duckdb@1.4.4 >/dev/null)
  mkdir -p "$tmp/lib" "$tmp/hdr"
  tar -xzf "$tmp"/duckdb-node-bindings-linux-x64-1.4.4-r.4.tgz -C "$tmp/lib"
  tar -xzf "$tmp"/duckdb-1.4.4.tgz -C "$tmp/hdr" package/src/duckdb/src/include/duckdb.h
  cp "$(find "$tmp/lib" -name libduckdb.so | head -1)" "$duck/libduckdb.so"
  cp "$tmp/hdr/package/src/duckdb/src/include/duckdb.h" "$duck/duckdb.h"
fi

# Icon fonts of the theme (Font Awesome Free 5.15.3, SIL OFL 1.1; Lineicons 1.0, MIT), unpacked beside
# the sources (git-ignored) and copied into the program's resources by the build.
fonts="$root/third_party/fonts"
if [ ! -f "$fonts/fa-regular-400.otf" ] || [ ! -f "$fonts/Lineicons.ttf" ]; then
  echo "setup: fetching the icon fonts"
  mkdir -p "$fonts"
  ftmp="$(mktemp -d)"
  (cd "$ftmp" && npm pack --silent @fortawesome/fontawesome-free@5.15.3 lineicons@1.0.3 >/dev/null)
  tar -xzf "$ftmp"/fortawesome-fontawesome-free-5.15.3.tgz -C "$ftmp" package/webfonts package/LICENSE.txt
  cp "$ftmp/package/webfonts/fa-regular-400.ttf" "$fonts/fa-regular-400.otf"
  cp "$ftmp/package/webfonts/fa-brands-400.ttf" "$fonts/fa-brands-400.otf"
  cp "$ftmp/package/webfonts/fa-solid-900.ttf" "$fonts/fa-solid-900.otf"
  cp "$ftmp/package/LICENSE.txt" "$fonts/LICENSE-fontawesome.txt"
  rm -rf "$ftmp/package"
  tar -xzf "$ftmp"/lineicons-1.0.3.tgz -C "$ftmp" package/web-font/fonts/lineicons.ttf package/LICENSE.md
  cp "$ftmp/package/web-font/fonts/lineicons.ttf" "$fonts/Lineicons.ttf"
  cp "$ftmp/package/LICENSE.md" "$fonts/LICENSE-lineicons.md"
  rm -rf "$ftmp"
fi

# S7 test server for the PLC plug-in tests (tests/s7/s7testserver.js); the tests fail without it.
s7="$root/third_party/s7server"
if ! grep -qs '"version": "1.0.9"' "$s7/node_modules/node-snap7/package.json"; then
  echo "setup: installing the S7 test server"
  mkdir -p "$s7"
  if ! (cd "$s7" && npm install --silent --no-audit --no-fund --save-exact node-snap7@1.0.9 >/dev/null); then
    echo "setup: could not install node-snap7@1.0.9, which the S7 tests need" >&2
    exit 1
  fi
fi
echo "setup: done"
