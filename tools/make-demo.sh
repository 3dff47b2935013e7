#!/usr/bin/env bash
# Writes the generated demo tender and bidder folders and makes their bids:
#   tools/make-demo.sh BUILD_DIR OUT_DIR
# The bids land in OUT_DIR/bids, one Technical Bid PDF per LSK of the tender.
set -euo pipefail
build="$1"
out="$2"
rm -rf "$out/fixtures" "$out/bids"
mkdir -p "$out/fixtures" "$out/bids"
"$build/tests/fixtures/ovn-fixtures" "$out/fixtures" >/dev/null
demo="$out/fixtures/demo"
# The model RFP the run falls back on is read from the source tree's assets.
export OVN_ASSET_DIR="${OVN_ASSET_DIR:-$(cd "$(dirname "$0")/.." && pwd)/assets}"
"$build/app/cli/orvane-cli" generate "$demo/tender" "$demo/bidder" \
    --profile-file "$demo/inputs/bidder_note.txt" --signature "$demo/inputs/signature.png" \
    --data-dir "$out/data" -o "$out/bids"
echo "Bids written to $out/bids:"
ls -l "$out/bids"
