#!/usr/bin/env bash
# Times `orvane-cli analyse` on a generated 60-page combined tender file
# against `mutool draw -F txt` on the same file: whole processes, side by
# side, with peak memory (GNU time's maximum resident size).
#
#   bench/analyse_vs_mutool.sh BUILD_DIR [RUNS]
#
# BUILD_DIR holds app/cli/orvane-cli and tests/fixtures/ovn-fixtures.
# Needs mutool (mupdf-tools) and GNU time (package "time").
#
# The two programs run in turns (ours, then mutool, RUNS times), so both see
# the same load on a shared machine; the figure is the median of the
# per-turn ratios, with the mean times per run beside it.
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

ours=("$cli" analyse "$pdf")
theirs=(mutool draw -F txt -o "$work/out.txt" "$pdf")

# CPU time (user + system) of the children that `times` wrote to FILE, in
# microseconds. `times` must run in the shell that started them, so it
# writes to a file rather than into a command substitution.
children_cpu_us() {
  tail -1 "$1" | awk '{
    n = split($1 " " $2, f, " "); us = 0
    for (i = 1; i <= n; i++) { split(f[i], p, "m"); sub("s", "", p[2]); us += (p[1] * 60 + p[2]) * 1000000 }
    printf "%d\n", us }'
}

# run CMD...: prints "wall_us cpu_us" of one run.
run() {
  local t0 t1
  t0=$(date +%s%N)
  times >"$work/times0.txt"
  "$@" >/dev/null 2>&1
  times >"$work/times1.txt"
  t1=$(date +%s%N)
  echo "$(( (t1 - t0) / 1000 )) $(( $(children_cpu_us "$work/times1.txt") - $(children_cpu_us "$work/times0.txt") ))"
}

peak_kb() {
  /usr/bin/time -o "$work/time.txt" -f "%M" "$@" >/dev/null 2>&1
  tail -1 "$work/time.txt"
}

"${ours[@]}" >/dev/null 2>&1  # warm the file cache
"${theirs[@]}" >/dev/null 2>&1
: >"$work/turns.txt"
for _ in $(seq "$runs"); do
  echo "$(run "${ours[@]}") $(run "${theirs[@]}")" >>"$work/turns.txt"
done
ours_rss=$(peak_kb "${ours[@]}")
theirs_rss=$(peak_kb "${theirs[@]}")

# turns.txt: ours_wall ours_cpu mutool_wall mutool_cpu, one line per turn.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
wall_ratio=$(awk '$3 > 0 { print $1 / $3 }' "$work/turns.txt" | median)
cpu_ratio=$(awk '$4 > 0 { print $2 / $4 }' "$work/turns.txt" | median)
read -r ow oc tw tc < <(awk '{ a += $1; b += $2; c += $3; d += $4 }
  END { printf "%.3f %.3f %.3f %.3f\n", a / NR / 1e6, b / NR / 1e6, c / NR / 1e6, d / NR / 1e6 }' \
  "$work/turns.txt")
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

printf 'file: %s (%s pages), %s turns\n' "$(basename "$pdf")" "$pages" "$runs"
printf '%-22s wall %7s s  cpu %7s s  peak %6s MB\n' "orvane-cli analyse" "$ow" "$oc" "$(mb "$ours_rss")"
printf '%-22s wall %7s s  cpu %7s s  peak %6s MB\n' "mutool draw -F txt" "$tw" "$tc" "$(mb "$theirs_rss")"
printf 'ratio ours/mutool (median of turns): wall %.2f, cpu %.2f (target <= 1.3); peak memory %s MB (target < 150)\n' \
  "$wall_ratio" "$cpu_ratio" "$(mb "$ours_rss")"
