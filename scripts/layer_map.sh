#!/usr/bin/env bash
# The include graph between the top-level folders of src/, against the layers in docs/layers.txt
# (or of another tree against its own layers file: the launcher server's).
#
#   scripts/layer_map.sh --check [TREE LAYERS]  every include points to a lower layer; every folder has one
#   scripts/layer_map.sh --dot                  the graph in Graphviz's language (docs/layers.dot)
#   scripts/layer_map.sh --svg FILE             the graph drawn (needs Graphviz's dot)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tree=src
layers_file=docs/layers.txt
if [ "${1:-}" = --check ] && [ $# -ge 3 ]; then
  tree=$2
  layers_file=$3
fi

declare -A layer_of
layers=()
while read -r line; do
  case "$line" in '' | '#'*) continue ;; esac
  layers+=("$line")
  for folder in $line; do layer_of[$folder]=${#layers[@]}; done
done <"$layers_file"

# "FROM TO" for every folder FROM whose files include a header of folder TO.
edges() {
  local folder
  for folder in "$tree"/*/; do
    folder=$(basename "$folder")
    grep -rhoE '^#include "[a-z_0-9]+/' "$tree/$folder" | sed 's/^#include "//; s|/$||' | sort -u |
      while read -r to; do
        [ "$to" = "$folder" ] || [ ! -d "$tree/$to" ] || echo "$folder $to"
      done
  done
}

check() {
  local bad=0 folder from to
  for folder in "$tree"/*/; do
    folder=$(basename "$folder")
    [ -n "${layer_of[$folder]:-}" ] || { echo "$tree/$folder has no layer in $layers_file" >&2; bad=1; }
  done
  while read -r from to; do
    [ -n "${layer_of[$from]:-}" ] && [ -n "${layer_of[$to]:-}" ] || continue
    # Lines are numbered from the top: a lower layer has a larger number.
    if [ "${layer_of[$to]}" -le "${layer_of[$from]}" ]; then
      echo "$tree/$from includes $tree/$to, which is not below it in $layers_file:" >&2
      grep -rlE "^#include \"$to/" "$tree/$from" | sed 's/^/  /' >&2
      bad=1
    fi
  done < <(edges)
  return "$bad"
}

dot_text() {
  local i folder from to
  echo 'digraph layers {'
  echo '  rankdir=TB; node [shape=box, fontname="sans-serif"]; edge [color="#777777"];'
  for i in "${!layers[@]}"; do
    printf '  { rank=same;'
    for folder in ${layers[$i]}; do printf ' "%s";' "$folder"; done
    echo ' }'
  done
  edges | while read -r from to; do echo "  \"$from\" -> \"$to\";"; done
  echo '}'
}

case "${1:-}" in
  --check) check && echo "layers: every include points down" ;;
  --dot) dot_text ;;
  --svg) [ -n "${2:-}" ] || { echo "--svg FILE" >&2; exit 2; }; dot_text | dot -Tsvg -o "$2" ;;
  *) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
esac
