#!/usr/bin/env bash
# Whether every tracked C++ file is laid out as .clang-format says: names each file that is not
# and exits 1; changes nothing. `clang-format --dry-run FILE` shows where a file differs, and
# `clang-format -i FILE` lays it out.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "no $clang_format on PATH (set CLANG_FORMAT to name one)"
  exit 2
fi
bad=0
while IFS= read -r file; do
  if ! "$clang_format" --dry-run -Werror "$file" 2>/dev/null; then
    echo "$file is not formatted"
    bad=1
  fi
done < <(git ls-files '*.cpp' '*.h')
[ "$bad" -eq 0 ] && echo "every C++ file is formatted"
exit "$bad"
