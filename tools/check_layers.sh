#!/usr/bin/env bash
# The floors of the house, written out: what each folder's code may include of the project's own
# headers. The build holds the same floors (each library sees only the headers of what it links);
# this check says them in one readable place and names every include that breaks them.
#   table <- terminal, store
#   table <- menu, display <- betting <- deck <- app (<- store) <- the entry (<- terminal)
# A test beside the code may also include tests/support/. Exits 1 when an include runs the other way.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

declare -A below=(
  [table]=""
  [terminal]="table"
  [store]="table"
  [menu]="table"
  [display]="table"
  [betting]="table menu display"
  [deck]="table menu display betting"
  [app]="table menu display betting deck store"
)

patterns=()
for folder in "${!below[@]}"; do patterns+=("$folder/*"); done
bad=0
for file in $(git ls-files "${patterns[@]}" | grep -E '\.(h|cpp)$'); do
  from=${file%%/*}
  while IFS= read -r header; do
    to=${header%%/*}
    [ "$to" = "$from" ] && continue
    case "$file" in *_test.cpp) [ "${header%/*}" = tests/support ] && continue ;; esac
    if [[ " ${below[$from]} " != *" $to "* ]]; then
      echo "$file includes $header, which is not below it"
      bad=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done
[ "$bad" -eq 0 ] && echo "every include runs down"
exit "$bad"
