#!/usr/bin/env bash
# The formatting check: it passes on the tree as committed, fails on a file laid out otherwise
# (naming it), and passes on the same file once clang-format has laid it out.
set -euo pipefail
check="$1/scripts/check-format"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$check"

printf 'int  main( ){return 0;}\n' >"$dir/Bad.cpp"
status=0
"$check" "$dir/Bad.cpp" 2>"$dir/err" || status=$?
if [ "$status" -ne 1 ]; then
  echo "an unformatted file gave status $status, expected 1" >&2
  exit 1
fi
grep -q "Bad.cpp" "$dir/err" || { echo "the message does not name the file:" >&2; cat "$dir/err" >&2; exit 1; }

clang-format -i --style="file:$1/.clang-format" "$dir/Bad.cpp"
"$check" "$dir/Bad.cpp"
echo "format check: ok"
