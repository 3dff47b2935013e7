#!/usr/bin/env bash
# Package check speed: the launcher's status mode (signature, manifest, SHA-256
# of every listed file) against sha256sum over the same files, run side by side
# on a package whose runtime holds about 150 MB of random files. Fails when the
# launcher takes more than 1.2 times as long.
#
# usage: launcher_verify_bench.sh BUILD_DIR [RUNTIME_MB] [ROUNDS]
# Uses BUILD_DIR/launcher/orvane, BUILD_DIR/tools/ovn-package-tool and the
# private key in ORVANE_PACKAGE_PRIVATE_KEY or the build's development key.
set -euo pipefail

BUILD_DIR=$(cd "${1:?usage: $0 BUILD_DIR [RUNTIME_MB] [ROUNDS]}" && pwd)
RUNTIME_MB=${2:-150}
ROUNDS=${3:-7}
LAUNCHER="$BUILD_DIR/launcher/orvane"
TOOL="$BUILD_DIR/tools/ovn-package-tool"
PRIVATE_KEY="${ORVANE_PACKAGE_PRIVATE_KEY:-$BUILD_DIR/package-keys/development_private.pem}"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PKG="$WORK/package"
mkdir -p "$PKG/runtime/plugins/platforms" "$PKG/assets"
cp "$LAUNCHER" "$PKG/orvane"
echo "benchmark package" > "$PKG/build.txt"
# A runtime-like mix: a few large libraries and many small ones.
remaining=$((RUNTIME_MB * 1024 * 1024))
i=0
while [ "$remaining" -gt 0 ]; do
  case $((i % 10)) in
    0) size=$((12 * 1024 * 1024)) ;;
    1|2|3) size=$((2 * 1024 * 1024)) ;;
    *) size=$((200 * 1024)) ;;
  esac
  [ "$size" -gt "$remaining" ] && size=$remaining
  head -c "$size" /dev/urandom > "$PKG/runtime/lib$i.so"
  remaining=$((remaining - size))
  i=$((i + 1))
done
"$TOOL" sign "$PKG" "$PRIVATE_KEY"

mapfile -t FILES < <(cd "$PKG" && find . -type f ! -name 'integrity_manifest.*' | sort)
TOTAL_MB=$(du -cm "$PKG" | tail -1 | cut -f1)

now_ns() { date +%s%N; }
run_launcher() { (cd "$WORK" && "$PKG/orvane" --ovn-security integrity-status >/dev/null); }
run_sha256sum() { (cd "$PKG" && sha256sum "${FILES[@]}" >/dev/null); }

# Both read from the page cache: one warm-up run each.
run_launcher || { echo "launcher rejects the benchmark package" >&2; exit 1; }
run_sha256sum

launcher_times=()
sha_times=()
for _ in $(seq "$ROUNDS"); do
  t0=$(now_ns); run_launcher; t1=$(now_ns)
  run_sha256sum; t2=$(now_ns)
  launcher_times+=($(((t1 - t0) / 1000000)))
  sha_times+=($(((t2 - t1) / 1000000)))
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
L=$(median "${launcher_times[@]}")
S=$(median "${sha_times[@]}")
RATIO=$(awk -v l="$L" -v s="$S" 'BEGIN {printf "%.2f", l / s}')
echo "package: ${#FILES[@]} files, ${TOTAL_MB} MB; rounds: $ROUNDS (median)"
echo "launcher integrity-status: ${L} ms   (runs: ${launcher_times[*]})"
echo "sha256sum same files:      ${S} ms   (runs: ${sha_times[*]})"
echo "ratio launcher / sha256sum: $RATIO (limit 1.20)"
awk -v r="$RATIO" 'BEGIN {exit !(r <= 1.2)}'
