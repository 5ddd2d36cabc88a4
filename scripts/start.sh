#!/usr/bin/env bash
# Installs what is missing, builds and starts the bench program Qm7206HID.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" build
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No display found: starting under a virtual X server (xvfb-run)." >&2
  exec bash "$root/scripts/run_headless.sh" "$root/build/bin/Qm7206HID"
fi
exec "$root/build/bin/Qm7206HID"
