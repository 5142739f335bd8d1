#!/usr/bin/env bash
# The floors of the house, as floors.txt lists them (each folder and the folders right below it):
# names every include of the project's own headers that runs up or across them. The build links
# the same floors from the same list (each library sees only the headers of what it links); this
# check says which include breaks them. A test beside the code may also include tests/support/.
# Exits 1 when an include runs the other way.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

declare -A direct=()
while IFS= read -r line; do
  [[ "$line" =~ ^([a-z_]+):(.*)$ ]] || continue
  direct[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
done < floors.txt

for folder in "${!direct[@]}"; do
  for lower in ${direct[$folder]}; do
    if [ -z "${direct[$lower]+set}" ]; then
      echo "floors.txt: $folder stands on $lower, which is not a floor"
      exit 1
    fi
  done
done

# Every folder below one, however far down.
declare -A below=()
all_below() {
  local lower
  for lower in ${direct[$1]}; do echo "$lower $(all_below "$lower")"; done
}
for folder in "${!direct[@]}"; do below[$folder]=$(all_below "$folder" | tr -s " \n" "  "); done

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
