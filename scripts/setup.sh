#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine needs to build and run Tandemix ("make run"); with --tests
# also what only the tests and benchmarks use ("make test", "make bench"): the programs they start and
# node-snap7's S7 test server.
# Safe to run again: packages already present and downloads already unpacked are skipped.
#
# Run it as yourself: the Debian packages are installed through sudo, which asks for your password
# only when a package is missing; everything else (npm fetches into third_party/) runs as you, so
# that your checkout stays yours. Run as root (a container, CI) it installs without sudo.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

with_tests=false
case "${1:-}" in
  "") ;;
  --tests) with_tests=true ;;
  *) echo "usage: scripts/setup.sh [--tests]" >&2; exit 2 ;;
esac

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
  qtkeychain-qt6-dev libsodium-dev libmosquitto-dev libgstreamer1.0-dev
  dbus dbus-x11 xvfb xauth libgl1-mesa-dri mesa-utils
  fonts-roboto-unhinted fonts-jetbrains-mono fonts-material-design-icons-iconfont
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  libbenchmark-dev curl ca-certificates lld
)
# What only the tests and benchmarks start: the MQTT broker, socat's serial lines, the certificates
# of the TLS broker, the database shell, the keyring and its command-line client, GStreamer's test
# sources, the network namespace's loopback, and python3 for the native build of node-snap7.
test_packages=(
  mosquitto socat openssl sqlite3 gnome-keyring libsecret-tools gstreamer1.0-tools iproute2 python3
  # The fuzz targets (tests/*/fuzz_*.cpp) build only with clang and its libFuzzer runtime.
  clang libclang-rt-dev
)
if $with_tests; then
  packages+=("${test_packages[@]}")
fi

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
# npm fetches DuckDB and the icon fonts below, and the S7 test server with --tests.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: these Debian packages are missing: ${missing[*]}"
  # Root installs them itself, a user through sudo. What an administrator runs for a user who may
  # not use sudo is said before sudo is asked, since sudo's refusal names nothing of it.
  prefix=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "setup: installing them needs root, and sudo is not installed. Install them as root, then run" \
           "this again as yourself:" >&2
      echo "  su -c 'apt-get update && apt-get install -y --no-install-recommends ${missing[*]}'" >&2
      exit 1
    fi
    prefix=sudo
    echo "setup: installing them through sudo. If you may not use sudo, have an administrator run"
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}"
    echo "then run this again as yourself."
  fi
  if ! update_package_lists \
      || ! as_root_apt_get -o DPkg::Lock::Timeout="$lock_wait_s" install -y -qq --no-install-recommends "${missing[@]}"; then
    if [ -n "$prefix" ]; then
      echo "setup: the packages were not installed. If sudo refused you, have an administrator run the command" \
           "above, then run this again." >&2
    else
      echo "setup: the packages were not installed; apt-get's reason is above." >&2
    fi
    exit 1
  fi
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

# node-snap7's S7 server, which the S7 tests and benchmarks run (tests/s7/s7testserver.js); the
# program itself does not need it. Its native part is built from source against the headers that came
# with node, so that nothing but the npm registry is reached; without them npm downloads a prebuilt
# part or the headers from their projects' sites.
s7="$root/third_party/s7server"
if $with_tests && ! grep -qs '"version": "1.0.9"' "$s7/node_modules/node-snap7/package.json"; then
  node_prefix=""
  if node_path="$(command -v node)"; then
    node_prefix="$(cd "$(dirname "$(readlink -f "$node_path")")/.." && pwd)"
  fi
  nodedir="${npm_config_nodedir:-}"
  if [ -z "$nodedir" ] && [ -n "$node_prefix" ] && [ -f "$node_prefix/include/nodejs/common.gypi" ]; then
    nodedir="$node_prefix/include/nodejs" # Debian's layout, where its own node-gyp looks
  elif [ -z "$nodedir" ] && [ -n "$node_prefix" ] && [ -f "$node_prefix/include/node/common.gypi" ]; then
    nodedir="$node_prefix"
  fi
  npm_env=()
  if [ -n "$nodedir" ]; then
    npm_env=(npm_config_nodedir="$nodedir" npm_config_build_from_source=node-snap7)
    echo "setup: installing node-snap7 1.0.9, the S7 test server, built against node's headers in $nodedir"
  else
    echo "setup: installing node-snap7 1.0.9, the S7 test server"
  fi
  mkdir -p "$s7"
  if ! output="$(cd "$s7" && env "${npm_env[@]}" \
      npm install --loglevel=error --no-audit --no-fund --no-update-notifier --save-exact node-snap7@1.0.9 2>&1)"; then
    printf '%s\n' "$output" | tail -n 30 >&2
    echo "setup: could not install node-snap7 1.0.9, which the S7 tests and benchmarks need; npm's reason is" \
         "above. The program does not need it: 'make run' goes without it." >&2
    if [ -n "$nodedir" ]; then
      echo "setup: it was built from source against node's headers in $nodedir, which takes a C++ compiler," \
           "make and python3 (the packages build-essential and python3). Mend what npm names, then run" \
           "'make test' again." >&2
    else
      echo "setup: node's headers are not beside node (in $node_prefix/include/node), so npm had to download a" \
           "prebuilt part or the headers from their projects' sites. Install the headers that belong to your" \
           "node (for Debian's nodejs: sudo apt-get install libnode-dev), or let npm reach those sites, then" \
           "run 'make test' again." >&2
    fi
    exit 1
  fi
fi
echo "setup: done"
