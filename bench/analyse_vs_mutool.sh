#!/usr/bin/env bash
# Times `orvane-cli analyse` on a generated 60-page combined tender file
# against `mutool draw -F txt` on the same file: whole processes, side by
# side, best of N runs, with peak memory (GNU time's maximum resident size).
#
#   bench/analyse_vs_mutool.sh BUILD_DIR [RUNS]
#
# BUILD_DIR holds app/cli/orvane-cli and tests/fixtures/ovn-fixtures.
# Needs mutool (mupdf-tools) and GNU time (package "time").
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR [RUNS]}
runs=${2:-7}
cli="$build/app/cli/orvane-cli"
gen="$build/tests/fixtures/ovn-fixtures"
for tool in "$cli" "$gen" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing: $tool" >&2; exit 2; }
done
command -v mutool >/dev/null || { echo "missing: mutool" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$gen" "$work" tender/COMBINED_TENDER_60P.pdf 2>/dev/null
pdf="$work/tender/COMBINED_TENDER_60P.pdf"
pages=$(mutool info "$pdf" 2>/dev/null | sed -n 's/^Pages: //p')

# best_of CMD...: prints "best_seconds max_rss_kb" over $runs runs.
best_of() {
  local best="" rss=0 line t m
  for _ in $(seq "$runs"); do
    line=$( { /usr/bin/time -f "%e %M" "$@" >/dev/null 2>/dev/null; } 2>&1 | tail -1)
    t=${line% *}
    m=${line#* }
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    [ "$m" -gt "$rss" ] && rss=$m
  done
  echo "$best $rss"
}

read -r ours ours_rss < <(best_of "$cli" analyse "$pdf")
read -r theirs theirs_rss < <(best_of mutool draw -q -F txt -o /dev/null "$pdf")

# The times GNU time prints have 10 ms steps; report the ratio on those.
ratio=$(awk "BEGIN{ if ($theirs > 0) printf \"%.2f\", $ours / $theirs; else print \"n/a\" }")
printf 'file: %s (%s pages), best of %s runs\n' "$(basename "$pdf")" "$pages" "$runs"
printf '%-28s %8s s  %8.1f MB peak\n' "orvane-cli analyse" "$ours" "$(awk "BEGIN{print $ours_rss/1024}")"
printf '%-28s %8s s  %8.1f MB peak\n' "mutool draw -F txt" "$theirs" "$(awk "BEGIN{print $theirs_rss/1024}")"
printf 'time ratio (ours / mutool): %s   target <= 1.3\n' "$ratio"
printf 'peak memory: %.1f MB   target < 150 MB\n' "$(awk "BEGIN{print $ours_rss/1024}")"
