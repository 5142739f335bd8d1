#!/usr/bin/env bash
# Checks that every include of the project's own headers runs down the floors:
#   table <- table/terminal;  table <- menu, display <- betting <- deck <- app <- the entry
# A test beside the code may also include tests/support/. Prints each include that runs the
# other way and exits 1 when there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

floor() {  # the floor of a folder; menu and display share one but may not include each other
  case "$1" in
    table) echo 0 ;;
    table/terminal) echo 1 ;;
    menu | display) echo 2 ;;
    betting) echo 3 ;;
    deck) echo 4 ;;
    app) echo 5 ;;
    *) echo 9 ;;
  esac
}

allowed() {  # allowed FROM_FOLDER TO_FOLDER
  local from=$1 to=$2
  [ "$from" = "$to" ] && return 0
  case "$from:$to" in
    table/terminal:table) return 0 ;;
    table:* | table/terminal:* | menu:display | display:menu) return 1 ;;
  esac
  [ "$(floor "$to")" -lt "$(floor "$from")" ] && [ "$to" != table/terminal ]
}

bad=0
for file in $(git ls-files 'table/*' 'menu/*' 'display/*' 'betting/*' 'deck/*' 'app/*' |
  grep -E '\.(h|cpp)$'); do
  from=$(dirname "$file")
  while IFS= read -r header; do
    to=$(dirname "$header")
    case "$file" in *_test.cpp) [ "$to" = tests/support ] && continue ;; esac
    if ! allowed "$from" "$to"; then
      echo "$file includes $header, which is not below it"
      bad=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done
[ "$bad" -eq 0 ] && echo "every include runs down"
exit "$bad"
