# Sourced by the benchmarks that digest a generated build.
#
#   make_generated_build GAME FILES TOTAL_BYTES LARGEST
#
# FILES files of 1 KiB to about LARGEST bytes, TOTAL_BYTES together, in folders of 100 under
# GAME/libraries, cut at varied offsets from one random mebibyte (the last file random whole, as it
# takes up what is left); then a line with the build's size and file count.
make_generated_build() {
  local game=$1 files=$2 wanted=$3 largest=$4
  local block total=0 i dir size
  block=$(mktemp "${TMPDIR:-/tmp}/quill-bench-block.XXXXXX")
  head -c $((1024 * 1024)) /dev/urandom >"$block"
  for ((i = 0; i < files; i++)); do
    dir=$game/libraries/d$((i / 100))
    ((i % 100 == 0)) && mkdir -p "$dir"
    size=$(((i * 7919) % largest + 1024))
    ((i == files - 1)) && size=$((wanted - total))
    total=$((total + size))
    if ((size <= 1048576)); then
      head -c "$size" "$block" >"$dir/f$i"
    else
      head -c "$size" /dev/urandom >"$dir/f$i"
    fi
  done
  rm -f "$block"
  du -sb "$game" | awk '{ printf "build: %d bytes, ", $1 }'
  find "$game" -type f | wc -l | awk '{ print $1 " files" }'
}
