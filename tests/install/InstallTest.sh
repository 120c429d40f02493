#!/usr/bin/env bash
# The install tree: `cmake --install` into a fresh prefix puts the programs in bin/ and their
# manual pages in share/man/man1; the installed Sifra decomposes a tiny picture in a folder of
# its own exactly as the built one does, and the installed Pattro prints its usage.
# Arguments: the build folder, the built Sifra, and ON when the equalizer is built.
set -euo pipefail
build=$1
built_sifra=$2
gui=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "install test: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$dir/prefix" >"$dir/install.log"

programs=(Sifra Pattro)
if [ "$gui" = ON ]; then programs+=(Kalvo); fi
for p in "${programs[@]}"; do
  [ -x "$dir/prefix/bin/$p" ] || fail "bin/$p is missing"
  page="$dir/prefix/share/man/man1/$p.1"
  [ -f "$page" ] || fail "share/man/man1/$p.1 is missing"
  head -n 1 "$page" | grep -q "^\.TH $(echo "$p" | tr a-z A-Z) 1" || fail "$p.1 has no .TH line"
done

if [ "$gui" = ON ]; then
  for look in detail-boost soften-skin tone-compression; do
    [ -f "$dir/prefix/share/kalvo/presets/$look.kalvo" ] || fail "share/kalvo/presets/$look.kalvo is missing"
  done
fi

# A tiny real picture: ImageMagick's rose, scaled to 8 x 6.
convert rose: -resize '8x6!' "$dir/tiny.png"
for side in installed built; do
  mkdir -p "$dir/$side/output/BinData"
done
status=0
(cd "$dir/installed" && "$dir/prefix/bin/Sifra" ../tiny.png 2 >stdout.txt 2>stderr.txt) || status=$?
[ "$status" -eq 255 ] || fail "the installed Sifra ended with status $status: $(cat "$dir/installed/stderr.txt")"
status=0
(cd "$dir/built" && "$built_sifra" ../tiny.png 2 >stdout.txt 2>stderr.txt) || status=$?
[ "$status" -eq 255 ] || fail "the built Sifra ended with status $status"
for f in RbyL.bin GbyL.bin BbyL.bin LumOut_0.bin LumOut_1.bin LumOut_2.bin; do
  [ -f "$dir/installed/output/BinData/$f" ] || fail "the installed Sifra wrote no $f"
  cmp -s "$dir/installed/output/BinData/$f" "$dir/built/output/BinData/$f" ||
    fail "$f differs from the built Sifra's"
done
cmp -s "$dir/installed/stdout.txt" "$dir/built/stdout.txt" || fail "standard output differs"

status=0
"$dir/prefix/bin/Pattro" --help >"$dir/usage.txt" || status=$?
[ "$status" -eq 0 ] || fail "the installed Pattro --help ended with status $status"
grep -q "^usage: Pattro " "$dir/usage.txt" || fail "Pattro --help printed no usage"
echo "install test: ok"
