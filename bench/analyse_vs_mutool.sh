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
runs=${2:-20}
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

# measure CMD...: prints "wall_us cpu_us max_rss_kb": wall and CPU (user +
# system) time per run, averaged over $runs runs in a row, and the peak
# memory of one run. CPU time is the steadier figure on a busy machine.
measure() {
  local start end cpu rss
  "$@" >/dev/null 2>&1  # warm the file cache
  TIMEFORMAT='%3U %3S'
  start=$(date +%s%N)
  cpu=$( { time (for _ in $(seq "$runs"); do "$@" >/dev/null 2>&1; done) ; } 2>&1 | tail -1)
  end=$(date +%s%N)
  /usr/bin/time -o "$work/time.txt" -f "%M" "$@" >/dev/null 2>&1
  rss=$(tail -1 "$work/time.txt")
  awk -v w="$(( (end - start) / 1000 ))" -v c="$cpu" -v n="$runs" -v r="$rss" \
    'BEGIN { split(c, a, " "); printf "%d %d %d\n", w / n, (a[1] + a[2]) * 1000000 / n, r }'
}

read -r ours ours_cpu ours_rss < <(measure "$cli" analyse "$pdf")
read -r theirs theirs_cpu theirs_rss < <(measure mutool draw -F txt -o "$work/out.txt" "$pdf")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
sec() { awk -v u="$1" 'BEGIN { printf "%.3f", u / 1000000 }'; }

printf 'file: %s (%s pages), mean of %s runs\n' "$(basename "$pdf")" "$pages" "$runs"
printf '%-22s wall %7s s  cpu %7s s  peak %6s MB\n' "orvane-cli analyse" \
  "$(sec "$ours")" "$(sec "$ours_cpu")" "$(mb "$ours_rss")"
printf '%-22s wall %7s s  cpu %7s s  peak %6s MB\n' "mutool draw -F txt" \
  "$(sec "$theirs")" "$(sec "$theirs_cpu")" "$(mb "$theirs_rss")"
printf 'ratio ours/mutool: wall %s, cpu %s (target <= 1.3); peak memory %s MB (target < 150)\n' \
  "$(ratio "$ours" "$theirs")" "$(ratio "$ours_cpu" "$theirs_cpu")" "$(mb "$ours_rss")"
