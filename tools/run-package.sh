#!/usr/bin/env bash
# Starts a package made by make-package.sh through its launcher. A package
# without the application answers with the launcher's status document instead.
# usage: run-package.sh PACKAGE_DIR [LAUNCHER ARGS...]
# Arguments after PACKAGE_DIR go to the launcher as they are (for example
# "--diagnostic runtime" or "--ovn-security integrity-status").
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 PACKAGE_DIR [ARGS...]" >&2
  exit 2
fi
PACKAGE_DIR=$1
shift

if ! grep -qx "payload: orvane-app" "$PACKAGE_DIR/build.txt" 2>/dev/null; then
  echo "run-package: this package carries no application yet; package status:" >&2
  exec "$PACKAGE_DIR/orvane" --ovn-security integrity-status
fi

# The window needs a desktop session. Without one the application could only
# fail inside the launcher (which reports that with exit status 0) or run
# unseen, so say so plainly, check the package instead, and fail.
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-package: no display (DISPLAY and WAYLAND_DISPLAY are unset), so the window cannot" >&2
  echo "run-package: be shown. Run this from a desktop session, or under a virtual display:" >&2
  echo "run-package:     xvfb-run -a make run" >&2
  echo "run-package: Package check and runtime self-test without a display:" >&2
  "$PACKAGE_DIR/orvane" --ovn-security integrity-status >&2 || true
  QT_QPA_PLATFORM=offscreen "$PACKAGE_DIR/orvane" --diagnostic runtime >&2 || true
  exit 1
fi
exec "$PACKAGE_DIR/orvane" "$@"
