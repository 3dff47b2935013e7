#!/usr/bin/env bash
# Output size control against Ghostscript on generated bids of scanned
# 300 dpi A4 pages (about 77 MB: 130 scans for compression; 26 pages of
# annexure text then 131 scans for flattening), whole processes side by side,
# once on all cores and once with both programs pinned to the same two
# cores (a bidder's laptop):
#
#  - compression: `orvane-cli shrink` against
#    `gs -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook` (time, size, under the
#    27,800,000-byte target, text kept);
#  - flattening at the low-memory ladder: the whole ladder of
#    `orvane-cli shrink --flatten` against one Ghostscript pass (every page
#    to JPEG, `mutool create` joining the JPEGs unchanged into a PDF) at the
#    profile our ladder ended on, and one pass of ours at 250 dpi / quality
#    96 against Ghostscript's; peak memory; PSNR of page renders against
#    the source.
#
#   bench/size_vs_gs.sh BUILD_DIR [TURNS]
#
# BUILD_DIR (a Release build with -DORVANE_BUILD_BENCHMARKS=ON) holds
# app/cli/orvane-cli, tests/fixtures/ovn-fixtures and bench/ovn-page-psnr.
# PINNED_CORES (default 0,1) names the two cores of the pinned runs; pick
# idle ones on a shared machine. REFERENCE_CLI, when set, is another build's
# orvane-cli: the flattened files of both are then compared byte for byte
# at three targets (the result must not change with the speed).
# Needs mutool (mupdf-tools), taskset and GNU time; Ghostscript is installed
# here when missing. The programs run in turns (ours, then theirs, TURNS
# times) so both see the same load on a shared machine; times are medians.
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR [TURNS]}
turns=${2:-3}
cli="$build/app/cli/orvane-cli"
gen="$build/tests/fixtures/ovn-fixtures"
psnr="$build/bench/ovn-page-psnr"
for tool in "$cli" "$gen" "$psnr" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing: $tool" >&2; exit 2; }
done
command -v mutool >/dev/null || { echo "missing: mutool" >&2; exit 2; }
if ! command -v gs >/dev/null; then
  echo "installing ghostscript..." >&2
  if [ "$(id -u)" = 0 ]; then
    apt-get install -y -qq ghostscript >/dev/null
  else
    sudo apt-get install -y -qq ghostscript >/dev/null
  fi
fi

target=27800000
# PSNR of renders at 50 dpi, each the mean of 8 x 8 pixels rendered at 400 dpi.
psnr_args="50 10 8"
psnr_how="50 dpi from 400 dpi renders"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$gen" "$work" scan/SCANNED_BID_130P.pdf 2>/dev/null
"$gen" "$work" scan/SCANNED_BID_157P.pdf 2>/dev/null
"$gen" "$work" scan/GIANT_POSTER_SCAN.pdf 2>/dev/null
bid="$work/scan/SCANNED_BID_130P.pdf"
flat="$work/scan/SCANNED_BID_157P.pdf"
poster="$work/scan/GIANT_POSTER_SCAN.pdf"
pages=$(mutool info "$bid" 2>/dev/null | sed -n 's/^Pages: //p')
bytes() { stat -c %s "$1"; }
mb() { awk -v b="$1" 'BEGIN { printf "%.2f", b / 1000000 }'; }

# run OUT_TIME_FILE CMD...: runs CMD, appends "wall_s peak_kb user_s sys_s" to the file.
# A non-zero status is not fatal: `shrink` says 1 when the result missed
# the target, which the figures show.
run() {
  local out=$1; shift
  /usr/bin/time -o "$work/t.txt" -f "%e %M %U %S" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" || true
  tail -1 "$work/t.txt" >>"$out"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
col() { awk -v c="$2" '{ print $c }' "$1" | median; }
cpu() { awk '{ print $3 + $4 }' "$1" | median; }
peak() { awk '{ if ($2 > m) m = $2 } END { printf "%.0f", m / 1024 }' "$1"; }
field() { sed -n "s/^  \"$2\": \"\{0,1\}\([^\",]*\)\"\{0,1\},\{0,1\}$/\1/p" "$1"; }

# gs_flatten DPI QUALITY OUT IN: every page to JPEG, then joined as they are
# (mutool create takes one content file per page and stores JPEGs unchanged).
gs_flatten() {
  local dpi=$1 q=$2 out=$3 src=$4 dir="$work/gs_pages" i=0 w h
  rm -rf "$dir"; mkdir -p "$dir"
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=jpeg -r"$dpi" -dJPEGQ="$q" -o "$dir/p%04d.jpg" "$src"
  local specs=()
  while read -r w h; do
    i=$((i + 1))
    printf '%%%%MediaBox 0 0 %s %s\n%%%%Image Im0 %s\nq %s 0 0 %s 0 0 cm /Im0 Do Q\n' \
      "$w" "$h" "$dir/$(printf 'p%04d.jpg' "$i")" "$w" "$h" >"$dir/page$i.txt"
    specs+=("$dir/page$i.txt")
  done <"$work/page_sizes.txt"
  mutool create -o "$out" "${specs[@]}"
}
export -f gs_flatten
export work

# Page sizes in points, for the joined pages.
mutool pages "$flat" 2>/dev/null | sed -n 's/.*<MediaBox l="\([^"]*\)" b="\([^"]*\)" r="\([^"]*\)" t="\([^"]*\)".*/\1 \2 \3 \4/p' |
  awk '{ printf "%s %s\n", $3 - $1, $4 - $2 }' >"$work/page_sizes.txt"

echo "compression bid: $(basename "$bid"), $pages pages, $(mb "$(bytes "$bid")") MB ($(bytes "$bid") bytes); $turns turns"
echo "flattening bid: $(basename "$flat"), $(mutool info "$flat" 2>/dev/null | sed -n 's/^Pages: //p') pages, $(mb "$(bytes "$flat")") MB"
echo

pinned=${PINNED_CORES:-0,1}
command -v taskset >/dev/null || { echo "missing: taskset" >&2; exit 2; }

# bench PLACEMENT_LABEL PREFIX...: compression and flattening, every
# command run under PREFIX (nothing, or taskset).
bench() {
  local label=$1; shift
  local pre=("$@")
  echo "==== $label ===="
  # ---- Compression ----
  : >"$work/c_ours.txt"; : >"$work/c_gs.txt"
  for _ in $(seq "$turns"); do
    run "$work/c_ours.txt" "${pre[@]}" "$cli" shrink "$bid" -o "$work/ours_c.pdf"
    cp "$work/stdout.txt" "$work/ours_c.json"
    run "$work/c_gs.txt" "${pre[@]}" gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook \
      -o "$work/gs_c.pdf" "$bid"
  done
  local oc gc occ gcc_ osz gsz
  oc=$(col "$work/c_ours.txt" 1); gc=$(col "$work/c_gs.txt" 1)
  occ=$(cpu "$work/c_ours.txt"); gcc_=$(cpu "$work/c_gs.txt")
  osz=$(bytes "$work/ours_c.pdf"); gsz=$(bytes "$work/gs_c.pdf")
  echo "compression (stage $(field "$work/ours_c.json" stage))"
  printf '  %-34s wall %7.2f s  cpu %7.2f s  %8s MB  under target: %-3s  text kept: %-3s  peak %5s MB\n' \
    "orvane-cli shrink" "$oc" "$occ" "$(mb "$osz")" "$([ "$osz" -le $target ] && echo yes || echo no)" \
    "$([ "$(text_of "$work/ours_c.pdf")" = "$src_text" ] && echo yes || echo no)" "$(peak "$work/c_ours.txt")"
  printf '  %-34s wall %7.2f s  cpu %7.2f s  %8s MB  under target: %-3s  text kept: %-3s  peak %5s MB\n' \
    "gs pdfwrite /ebook" "$gc" "$gcc_" "$(mb "$gsz")" "$([ "$gsz" -le $target ] && echo yes || echo no)" \
    "$([ "$(text_of "$work/gs_c.pdf")" = "$src_text" ] && echo yes || echo no)" "$(peak "$work/c_gs.txt")"
  printf '  time ratio ours/gs: wall %.2f (target <= 1), cpu %.2f\n' "$(ratio "$oc" "$gc")" "$(ratio "$occ" "$gcc_")"

  # ---- Flattening ----
  : >"$work/f_ours.txt"; : >"$work/f_gs250.txt"; : >"$work/f_gsend.txt"; : >"$work/f_ours1.txt"
  for _ in $(seq "$turns"); do
    run "$work/f_ours.txt" env OVN_LOW_RAM_MODE=1 "${pre[@]}" "$cli" shrink "$flat" -o "$work/ours_f.pdf" --flatten
    run "$work/f_gsend.txt" "${pre[@]}" bash -c "gs_flatten $dpi $q '$work/gs_end.pdf' '$flat'"
    run "$work/f_gs250.txt" "${pre[@]}" bash -c "gs_flatten 250 96 '$work/gs_250.pdf' '$flat'"
    # One pass of ours: a target no candidate misses ends the ladder on its first profile.
    run "$work/f_ours1.txt" env OVN_LOW_RAM_MODE=1 "${pre[@]}" "$cli" shrink "$flat" -o "$work/ours_f1.pdf" --flatten --target 999999999999
  done
  local of ge g2 ofc gec g2c o1 o1c pk
  of=$(col "$work/f_ours.txt" 1); ge=$(col "$work/f_gsend.txt" 1); g2=$(col "$work/f_gs250.txt" 1)
  ofc=$(cpu "$work/f_ours.txt"); gec=$(cpu "$work/f_gsend.txt"); g2c=$(cpu "$work/f_gs250.txt")
  o1=$(col "$work/f_ours1.txt" 1); o1c=$(cpu "$work/f_ours1.txt")
  pk=$(peak "$work/f_ours.txt")
  echo "flattening, low-memory ladder: $stage at $dpi dpi / JPEG $q ($message)"
  printf '  %-34s wall %7.2f s  cpu %7.2f s  peak %5s MB\n' "orvane-cli shrink --flatten (ladder)" "$of" "$ofc" "$pk"
  printf '  %-34s wall %7.2f s  cpu %7.2f s  peak %5s MB  %8s MB\n' "gs jpeg $dpi dpi q$q + mutool create" "$ge" "$gec" \
    "$(peak "$work/f_gsend.txt")" "$(mb "$(bytes "$work/gs_end.pdf")")"
  printf '  %-34s wall %7.2f s  cpu %7.2f s  peak %5s MB  %8s MB\n' "orvane-cli one pass at 250/96" "$o1" "$o1c" \
    "$(peak "$work/f_ours1.txt")" "$(mb "$(bytes "$work/ours_f1.pdf")")"
  printf '  %-34s wall %7.2f s  cpu %7.2f s  peak %5s MB  %8s MB\n' "gs jpeg 250 dpi q96 + mutool create" "$g2" "$g2c" \
    "$(peak "$work/f_gs250.txt")" "$(mb "$(bytes "$work/gs_250.pdf")")"
  printf '  whole ladder / one gs pass at %s/%s: wall %.2f (target <= 2.5), cpu %.2f\n' "$dpi" "$q" \
    "$(ratio "$of" "$ge")" "$(ratio "$ofc" "$gec")"
  printf '  one pass at 250/96, ours / gs: wall %.2f, cpu %.2f (target <= 1.0)\n' "$(ratio "$o1" "$g2")" "$(ratio "$o1c" "$g2c")"
  printf '  peak memory of the whole ladder: %s MB (target < 300)\n\n' "$pk"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
text_of() { mutool draw -q -F txt -o - "$1" 1 2>/dev/null | tr -s ' \n' ' ' | sed 's/ $//'; }
src_text=$(text_of "$bid")

# Where our ladder ends, read once: Ghostscript is timed at that profile.
OVN_LOW_RAM_MODE=1 "$cli" shrink "$flat" -o "$work/ours_f.pdf" --flatten >"$work/ours_f.json" || true
dpi=$(field "$work/ours_f.json" dpi); q=$(field "$work/ours_f.json" quality)
stage=$(field "$work/ours_f.json" stage); message=$(field "$work/ours_f.json" message)

bench "all $(nproc) cores"
bench "two cores pinned ($pinned)" taskset -c "$pinned"

# ---- Look ----
# Our smallest candidate when nothing fits is not written; the comparison
# is then of one pass at that profile, made here by the same ladder with
# the target set to what it reported.
if [ "$stage" != image_flattened ]; then
  best=$(field "$work/ours_f.json" size)
  OVN_LOW_RAM_MODE=1 "$cli" shrink "$flat" -o "$work/ours_f.pdf" --flatten --target "$best" >/dev/null || true
fi
po=$("$psnr" "$flat" "$work/ours_f.pdf" $psnr_args); pg=$("$psnr" "$flat" "$work/gs_end.pdf" $psnr_args)
printf 'flattening PSNR vs source (every 10th page, %s): ours %s dB, gs %s dB (target: ours >= gs - 0.5)\n' "$psnr_how" "$po" "$pg"
printf 'sizes at %s dpi / JPEG %s: ours %s MB, gs %s MB\n' "$dpi" "$q" "$(mb "$(bytes "$work/ours_f.pdf")")" \
  "$(mb "$(bytes "$work/gs_end.pdf")")"
printf 'compression PSNR vs source (every 10th page, %s): ours %s dB, gs %s dB\n' "$psnr_how" \
  "$("$psnr" "$bid" "$work/ours_c.pdf" $psnr_args)" "$("$psnr" "$bid" "$work/gs_c.pdf" $psnr_args)"

# ---- Same result as another build ----
if [ -n "${REFERENCE_CLI:-}" ]; then
  middle=$(( ($(bytes "$work/ours_f1.pdf") + $(bytes "$work/ours_f.pdf")) / 2 ))
  for t in 999999999999 "$middle" "$(bytes "$work/ours_f.pdf")" "$target"; do
    rm -f "$work/ref_t.pdf" "$work/our_t.pdf"
    OVN_LOW_RAM_MODE=1 "$REFERENCE_CLI" shrink "$flat" -o "$work/ref_t.pdf" --flatten --target "$t" >"$work/ref_t.json" || true
    OVN_LOW_RAM_MODE=1 "$cli" shrink "$flat" -o "$work/our_t.pdf" --flatten --target "$t" >"$work/our_t.json" || true
    same=NO
    if cmp -s "$work/ref_t.json" "$work/our_t.json"; then
      if [ ! -e "$work/ref_t.pdf" ] && [ ! -e "$work/our_t.pdf" ]; then
        same="yes (nothing written)"
      elif cmp -s "$work/ref_t.pdf" "$work/our_t.pdf"; then
        same=yes
      fi
    fi
    printf 'target %s: %s at %s/%s, file and result identical to the reference build: %s\n' "$t" \
      "$(field "$work/our_t.json" stage)" "$(field "$work/our_t.json" dpi)" "$(field "$work/our_t.json" quality)" "$same"
  done
fi

# ---- Peak memory on a poster-size page ----
: >"$work/p.txt"
run "$work/p.txt" "$cli" shrink "$poster" -o "$work/poster_f.pdf" --flatten
echo
echo "poster-size page (5 m x 3.5 m) flattened: $(field "$work/stdout.txt" message) peak $(peak "$work/p.txt") MB (target < 1500)"
