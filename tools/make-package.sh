#!/usr/bin/env bash
# Assembles a signed package folder from a build folder:
#   PACKAGE_DIR/orvane             the launcher (carries orvane-app and the public key)
#   PACKAGE_DIR/runtime/           dynamic loader, shared libraries, Qt platform and
#                                  image-format plugins
#   PACKAGE_DIR/assets/            the application's assets
#   PACKAGE_DIR/build.txt          build stamp
#   PACKAGE_DIR/integrity_manifest.json, integrity_manifest.sig
#
# usage: make-package.sh BUILD_DIR PACKAGE_DIR
# The private key is ORVANE_PACKAGE_PRIVATE_KEY when set, else the throwaway
# development key the build made (package-keys/development_private.pem).
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR PACKAGE_DIR" >&2
  exit 2
fi
BUILD_DIR=$(cd "$1" && pwd)
PACKAGE_DIR=$2
SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)

LAUNCHER="$BUILD_DIR/launcher/orvane"
TOOL="$BUILD_DIR/tools/ovn-package-tool"
APP="$BUILD_DIR/orvane-app"
PRIVATE_KEY="${ORVANE_PACKAGE_PRIVATE_KEY:-$BUILD_DIR/package-keys/development_private.pem}"

for f in "$LAUNCHER" "$TOOL" "$PRIVATE_KEY"; do
  if [ ! -f "$f" ]; then
    echo "make-package: missing $f (build the launcher and tools first)" >&2
    exit 1
  fi
done

# Only an earlier package (or an empty folder) is ever replaced.
if [ -e "$PACKAGE_DIR" ] && [ -n "$(ls -A "$PACKAGE_DIR")" ] &&
   [ ! -f "$PACKAGE_DIR/integrity_manifest.json" ]; then
  echo "make-package: $PACKAGE_DIR exists and is not a package folder; not replacing it" >&2
  exit 1
fi

STAGE="$PACKAGE_DIR.partial"
rm -rf "$STAGE"
mkdir -p "$STAGE/runtime" "$STAGE/assets"

install -m 0755 "$LAUNCHER" "$STAGE/orvane"

# Copies the shared libraries a program or plugin needs into runtime/, and the
# dynamic loader as the runtime's interpreter program.
copy_libraries() {
  ldd "$1" | while read -r line; do
    case "$line" in
      *"=> not found"*)
        echo "make-package: $1 needs a library that is not installed: $line" >&2
        exit 1 ;;
      *"=>"*/*)
        lib=$(echo "$line" | sed -E 's/.*=> ([^ ]+) .*/\1/')
        [ -f "$STAGE/runtime/$(basename "$lib")" ] || cp -L "$lib" "$STAGE/runtime/" ;;
      /*ld-linux*)
        loader=$(echo "$line" | awk '{print $1}')
        [ -f "$STAGE/runtime/ld-linux-x86-64.so.2" ] ||
          install -m 0755 "$(readlink -f "$loader")" "$STAGE/runtime/ld-linux-x86-64.so.2" ;;
    esac
  done
}

qt_plugin_dir() {
  local dir=""
  for q in qtpaths6 /usr/lib/qt6/bin/qtpaths; do
    if command -v "$q" >/dev/null 2>&1; then
      dir=$("$q" --query QT_INSTALL_PLUGINS 2>/dev/null || true)
      [ -n "$dir" ] && break
    fi
  done
  if [ -z "$dir" ]; then
    core=$(ldd "$APP" | awk '/libQt6Core/ {print $3}')
    dir="$(dirname "$core")/qt6/plugins"
  fi
  echo "$dir"
}

if [ -f "$APP" ]; then
  PAYLOAD="orvane-app"
  copy_libraries "$APP"
  PLUGINS=$(qt_plugin_dir)
  # Image formats: the window and tray icons are .ico files (PNG is built in).
  for plugin in platforms/libqxcb.so platforms/libqoffscreen.so platforms/libqminimal.so \
                xcbglintegrations/libqxcb-glx-integration.so \
                xcbglintegrations/libqxcb-egl-integration.so \
                imageformats/libqico.so; do
    if [ -f "$PLUGINS/$plugin" ]; then
      mkdir -p "$STAGE/runtime/plugins/$(dirname "$plugin")"
      cp -L "$PLUGINS/$plugin" "$STAGE/runtime/plugins/$plugin"
      copy_libraries "$PLUGINS/$plugin"
    fi
  done
  for required in platforms/libqxcb.so imageformats/libqico.so; do
    if [ ! -f "$STAGE/runtime/plugins/$required" ]; then
      echo "make-package: Qt's plugin $required not found in $PLUGINS" >&2
      exit 1
    fi
  done
else
  # No application yet: the launcher's status mode still works on the package.
  PAYLOAD="none"
  copy_libraries "$LAUNCHER"
  find "$STAGE/runtime" -type f ! -name ld-linux-x86-64.so.2 -delete
fi

if [ -d "$SOURCE_DIR/assets" ]; then
  cp -R "$SOURCE_DIR/assets/." "$STAGE/assets/"
fi

{
  echo "Orvane By OVN v$(sed -nE 's/^project\(orvane VERSION ([0-9.]+).*/\1/p' "$SOURCE_DIR/CMakeLists.txt")"
  echo "built: $(date -u +%Y-%m-%dT%H:%M:%SZ)"
  echo "commit: $(git -C "$SOURCE_DIR" rev-parse --short HEAD 2>/dev/null || echo unknown)"
  echo "payload: $PAYLOAD"
} > "$STAGE/build.txt"

"$TOOL" sign "$STAGE" "$PRIVATE_KEY"

# The launcher must accept what was just signed (the key pair matches).
if ! STATUS=$("$STAGE/orvane" --ovn-security integrity-status); then
  echo "make-package: the launcher rejects the package: $STATUS" >&2
  exit 1
fi

rm -rf "$PACKAGE_DIR"
mv "$STAGE" "$PACKAGE_DIR"
echo "make-package: $PACKAGE_DIR ($PAYLOAD, $(du -sh "$PACKAGE_DIR" | cut -f1))"
