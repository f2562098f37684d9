#!/usr/bin/env bash
# Runs one test executable in throw-away XDG folders so that no test reads or writes real user data.
#   run-isolated.sh isolated <exe> [args...]   offscreen platform
#   run-isolated.sh keyring  <exe> [args...]   plus a private D-Bus session with an unlocked gnome-keyring
#   run-isolated.sh display  <exe> [args...]   on an Xvfb screen with Mesa's OpenGL
#   run-isolated.sh offline-display <exe> [args...]
#                                              the same in a network namespace with only the loopback
#                                              interface, so the test reaches no other address; for a
#                                              user who may not make one, inside a user namespace of
#                                              its own where the user counts as root; exit code 77
#                                              (skipped) where neither can be made
#   run-isolated.sh <mode> --except "<functions>" <exe> [args...]
#                                              every test function of the Qt Test executable but the
#                                              ones named (separated by blanks), which a program of
#                                              their own runs
set -euo pipefail
mode="$1"; shift
except=""
if [[ "${1:-}" == --except ]]; then
  except="$2"; shift 2
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tandemix-test.XXXXXX")"
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT
mkdir -p "$scratch/data" "$scratch/config" "$scratch/cache" "$scratch/runtime" "$scratch/tmp"
chmod 700 "$scratch/runtime"
export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime" TMPDIR="$scratch/tmp"
export TANDEMIX_TEST_SCRATCH="$scratch"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# A guard against a hung test function, not a speed limit: on a busy machine a window test function
# may take several times its usual minute.
export QTEST_FUNCTION_TIMEOUT="${QTEST_FUNCTION_TIMEOUT:-900000}"
unset TANDEMIX_COLOR_OUTPUT APPDIR

if [[ -n "$except" ]]; then
  # Qt Test lists its functions ("name()", one a line) without running any; the rest are named to it.
  exe="$1"; shift
  rest=()
  while IFS= read -r function; do
    function="${function%()}"
    [[ -n "$function" && " $except " != *" $function "* ]] && rest+=("$function")
  done < <(QT_QPA_PLATFORM=offscreen "$exe" -functions)
  if [[ ${#rest[@]} -eq 0 ]]; then
    echo "run-isolated.sh: $exe has no test function left besides: $except" >&2; exit 2
  fi
  set -- "$exe" "${rest[@]}" "$@"
fi

case "$mode" in
  isolated)
    "$@"
    ;;
  keyring)
    # The unlocked daemon must live exactly as long as the test's D-Bus session.
    dbus-run-session -- bash -c '
      printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
      exec "$@"' keyring-test "$@"
    ;;
  display)
    export QT_QPA_PLATFORM=xcb QSG_RHI_BACKEND=opengl LIBGL_ALWAYS_SOFTWARE=1
    xvfb-run -a -s "-screen 0 1600x1000x24 +extension GLX" "$@"
    ;;
  offline-display)
    export QT_QPA_PLATFORM=xcb QSG_RHI_BACKEND=opengl LIBGL_ALWAYS_SOFTWARE=1
    # No session bus either: what would reach one fails at once.
    export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tandemix-test-bus
    # Making a network namespace takes root; a user namespace gives a user that root inside it.
    if unshare --net true 2>/dev/null; then
      namespaces=(--net)
    elif unshare --user --map-root-user --net true 2>/dev/null; then
      namespaces=(--user --map-root-user --net)
    else
      echo "run-isolated.sh: no network namespace can be made here; the test is skipped" >&2
      exit 77
    fi
    unshare "${namespaces[@]}" bash -c '
      ip link set lo up 2>/dev/null || true
      exec xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" "$@"' offline-test "$@"
    ;;
  *)
    echo "run-isolated.sh: unknown mode $mode" >&2; exit 2 ;;
esac
