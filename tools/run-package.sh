#!/usr/bin/env bash
# Starts a package made by make-package.sh through its launcher. A package
# without the application answers with the launcher's status document instead.
# usage: run-package.sh PACKAGE_DIR [LAUNCHER ARGS...]
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 PACKAGE_DIR [ARGS...]" >&2
  exit 2
fi
PACKAGE_DIR=$1
shift

if grep -qx "payload: orvane-app" "$PACKAGE_DIR/build.txt" 2>/dev/null; then
  exec "$PACKAGE_DIR/orvane" "$@"
fi
echo "run-package: this package carries no application yet; package status:" >&2
exec "$PACKAGE_DIR/orvane" --ovn-security integrity-status
