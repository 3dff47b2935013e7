#!/usr/bin/env bash
# Output size control against Ghostscript on a generated 130-page bid of
# scanned 300 dpi A4 pages (about 80 MB), whole processes side by side:
#
#  - compression: `orvane-cli shrink` against
#    `gs -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook` (time, size, under the
#    27,800,000-byte target, text kept);
#  - flattening at the low-memory ladder: `orvane-cli shrink --flatten`
#    against Ghostscript rendering every page to JPEG and `mutool create`
#    joining the JPEGs unchanged into a PDF, at 250 dpi / quality 96 and at
#    the profile our ladder ended on; PSNR of page renders against the source.
#
#   bench/size_vs_gs.sh BUILD_DIR [TURNS]
#
# BUILD_DIR (a Release build with -DORVANE_BUILD_BENCHMARKS=ON) holds
# app/cli/orvane-cli, tests/fixtures/ovn-fixtures and bench/ovn-page-psnr.
# Needs mutool (mupdf-tools) and GNU time; Ghostscript is installed here
# when missing. The programs run in turns (ours, then theirs, TURNS times)
# so both see the same load on a shared machine; times are medians.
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
"$gen" "$work" scan/GIANT_POSTER_SCAN.pdf 2>/dev/null
bid="$work/scan/SCANNED_BID_130P.pdf"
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
mutool pages "$bid" 2>/dev/null | sed -n 's/.*<MediaBox l="\([^"]*\)" b="\([^"]*\)" r="\([^"]*\)" t="\([^"]*\)".*/\1 \2 \3 \4/p' |
  awk '{ printf "%s %s\n", $3 - $1, $4 - $2 }' >"$work/page_sizes.txt"

echo "bid: $(basename "$bid"), $pages pages, $(mb "$(bytes "$bid")") MB ($(bytes "$bid") bytes); $turns turns"
echo

# ---- Compression ----
: >"$work/c_ours.txt"; : >"$work/c_gs.txt"
for _ in $(seq "$turns"); do
  run "$work/c_ours.txt" "$cli" shrink "$bid" -o "$work/ours_c.pdf"
  cp "$work/stdout.txt" "$work/ours_c.json"
  run "$work/c_gs.txt" gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook \
    -o "$work/gs_c.pdf" "$bid"
done
oc=$(col "$work/c_ours.txt" 1); gc=$(col "$work/c_gs.txt" 1)
occ=$(cpu "$work/c_ours.txt"); gcc_=$(cpu "$work/c_gs.txt")
osz=$(bytes "$work/ours_c.pdf"); gsz=$(bytes "$work/gs_c.pdf")
text_of() { mutool draw -q -F txt -o - "$1" 1 2>/dev/null | tr -s ' \n' ' ' | sed 's/ $//'; }
src_text=$(text_of "$bid")
echo "compression (stage $(field "$work/ours_c.json" stage))"
printf '  %-34s wall %7.2f s  cpu %7.2f s  %8s MB  under target: %-3s  text kept: %-3s  peak %5s MB\n' \
  "orvane-cli shrink" "$oc" "$occ" "$(mb "$osz")" "$([ "$osz" -le $target ] && echo yes || echo no)" \
  "$([ "$(text_of "$work/ours_c.pdf")" = "$src_text" ] && echo yes || echo no)" "$(peak "$work/c_ours.txt")"
printf '  %-34s wall %7.2f s  cpu %7.2f s  %8s MB  under target: %-3s  text kept: %-3s  peak %5s MB\n' \
  "gs pdfwrite /ebook" "$gc" "$gcc_" "$(mb "$gsz")" "$([ "$gsz" -le $target ] && echo yes || echo no)" \
  "$([ "$(text_of "$work/gs_c.pdf")" = "$src_text" ] && echo yes || echo no)" "$(peak "$work/c_gs.txt")"
printf '  time ratio ours/gs: wall %.2f (target <= 1), cpu %.2f\n' "$(awk -v a="$oc" -v b="$gc" 'BEGIN { print a / b }')" \
  "$(awk -v a="$occ" -v b="$gcc_" 'BEGIN { print a / b }')"
printf '  PSNR vs source (every 10th page, %s): ours %s dB, gs %s dB\n\n' "$psnr_how" \
  "$("$psnr" "$bid" "$work/ours_c.pdf" $psnr_args)" "$("$psnr" "$bid" "$work/gs_c.pdf" $psnr_args)"

# ---- Flattening ----
: >"$work/f_ours.txt"; : >"$work/f_gs250.txt"; : >"$work/f_gsend.txt"; : >"$work/f_ours1.txt"
OVN_LOW_RAM_MODE=1 "$cli" shrink "$bid" -o "$work/ours_f.pdf" --flatten >"$work/ours_f.json" || true
dpi=$(field "$work/ours_f.json" dpi); q=$(field "$work/ours_f.json" quality)
for _ in $(seq "$turns"); do
  run "$work/f_ours.txt" env OVN_LOW_RAM_MODE=1 "$cli" shrink "$bid" -o "$work/ours_f.pdf" --flatten
  run "$work/f_gsend.txt" bash -c "gs_flatten $dpi $q '$work/gs_end.pdf' '$bid'"
  run "$work/f_gs250.txt" bash -c "gs_flatten 250 96 '$work/gs_250.pdf' '$bid'"
  # One pass of ours: a target no candidate misses ends the ladder on its first profile.
  run "$work/f_ours1.txt" env OVN_LOW_RAM_MODE=1 "$cli" shrink "$bid" -o "$work/ours_f1.pdf" --flatten --target 999999999999
done
of=$(col "$work/f_ours.txt" 1); ge=$(col "$work/f_gsend.txt" 1); g2=$(col "$work/f_gs250.txt" 1)
ofc=$(cpu "$work/f_ours.txt"); gec=$(cpu "$work/f_gsend.txt"); g2c=$(cpu "$work/f_gs250.txt")
ofs=$(bytes "$work/ours_f.pdf" 2>/dev/null || echo 0)
echo "flattening, low-memory ladder: $(field "$work/ours_f.json" stage) at $dpi dpi / JPEG $q ($(field "$work/ours_f.json" message))"
printf '  %-34s wall %7.2f s  cpu %7.2f s  %8s MB  peak %5s MB\n' "orvane-cli shrink --flatten" "$of" "$ofc" \
  "$(mb "$ofs")" "$(peak "$work/f_ours.txt")"
printf '  %-34s wall %7.2f s  cpu %7.2f s  %8s MB  peak %5s MB\n' "gs jpeg $dpi dpi q$q + mutool create" "$ge" "$gec" \
  "$(mb "$(bytes "$work/gs_end.pdf")")" "$(peak "$work/f_gsend.txt")"
printf '  %-34s wall %7.2f s  cpu %7.2f s  %8s MB  peak %5s MB\n' "gs jpeg 250 dpi q96 + mutool create" "$g2" "$g2c" \
  "$(mb "$(bytes "$work/gs_250.pdf")")" "$(peak "$work/f_gs250.txt")"
printf '  time ratio ours/gs at the profile we end on: wall %.2f (target <= 0.7), cpu %.2f; at 250/96: wall %.2f, cpu %.2f\n' \
  "$(awk -v a="$of" -v b="$ge" 'BEGIN { print a / b }')" "$(awk -v a="$ofc" -v b="$gec" 'BEGIN { print a / b }')" \
  "$(awk -v a="$of" -v b="$g2" 'BEGIN { print a / b }')" "$(awk -v a="$ofc" -v b="$g2c" 'BEGIN { print a / b }')"
o1=$(col "$work/f_ours1.txt" 1); o1c=$(cpu "$work/f_ours1.txt")
printf '  one pass at 250/96: ours wall %.2f s (%s MB), ratio to gs: wall %.2f, cpu %.2f\n' "$o1" \
  "$(mb "$(bytes "$work/ours_f1.pdf")")" "$(awk -v a="$o1" -v b="$g2" 'BEGIN { print a / b }')" \
  "$(awk -v a="$o1c" -v b="$g2c" 'BEGIN { print a / b }')"
# Our smallest candidate when nothing fits is not written; the comparison
# is then of one pass at that profile, made here by the same ladder with
# the target set to what it reported.
if [ "$ofs" -eq 0 ]; then
  best=$(field "$work/ours_f.json" size)
  OVN_LOW_RAM_MODE=1 "$cli" shrink "$bid" -o "$work/ours_f.pdf" --flatten --target "$best" >/dev/null || true
fi
po=$("$psnr" "$bid" "$work/ours_f.pdf" $psnr_args); pg=$("$psnr" "$bid" "$work/gs_end.pdf" $psnr_args)
printf '  PSNR vs source (every 10th page, %s): ours %s dB, gs %s dB (target: ours >= gs - 0.5)\n' "$psnr_how" "$po" "$pg"
printf '  sizes at %s dpi / JPEG %s: ours %s MB, gs %s MB\n' "$dpi" "$q" "$(mb "$(bytes "$work/ours_f.pdf")")" \
  "$(mb "$(bytes "$work/gs_end.pdf")")"

# ---- Peak memory on a poster-size page ----
: >"$work/p.txt"
run "$work/p.txt" "$cli" shrink "$poster" -o "$work/poster_f.pdf" --flatten
echo
echo "poster-size page (5 m x 3.5 m) flattened: $(field "$work/stdout.txt" message) peak $(peak "$work/p.txt") MB (target < 1500)"
