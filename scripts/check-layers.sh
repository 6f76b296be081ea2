#!/usr/bin/env bash
# Checks that includes run one way through the folders: a file may include
# its own folder and the folders below it, never one above. From the bottom:
#   data ui station routing masters invoicing seed payments reports documents app
# (seed, the data generator, uses the money rules of invoicing; only the
# documents' tests, the benchmarks and app may use it). Tests are held to the
# same order as their folder's code; tests/support and bench are not checked.
# Prints every include that runs upward and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
layers=(data ui station routing masters invoicing seed payments reports documents app)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
bad=0
for dir in "${layers[@]}"; do
  for file in "$dir"/*.h "$dir"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r used; do
      [ -n "${rank[$used]+x}" ] || continue
      if [ "${rank[$used]}" -gt "${rank[$dir]}" ]; then
        echo "$file includes $used/, which lies above $dir/"
        bad=1
      fi
    done < <(sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)/.*|\1|p' "$file" | sort -u)
  done
done
exit $bad
