#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build, run and test Tandemix.
# Safe to run again: packages already present and DuckDB already unpacked are skipped.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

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

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! command -v npm >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq --no-install-recommends nodejs npm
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
