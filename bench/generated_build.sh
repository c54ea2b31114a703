# Sourced by the benchmarks that generate a build or a tree of files.
#
#   make_generated_files ROOT SUB FILES TOTAL_BYTES LARGEST
#
# FILES files of 1 KiB to about LARGEST bytes, TOTAL_BYTES together, in folders of 100
# (ROOT/dN SUB/fI), cut at varied offsets from one random mebibyte (the last file random whole, as
# it takes up what is left).
make_generated_files() {
  local root=$1 sub=$2 files=$3 wanted=$4 largest=$5
  local block total=0 i dir size
  block=$(mktemp "${TMPDIR:-/tmp}/quill-bench-block.XXXXXX")
  head -c $((1024 * 1024)) /dev/urandom >"$block"
  for ((i = 0; i < files; i++)); do
    dir=$root/d$((i / 100))$sub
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
}

#   make_generated_build GAME FILES TOTAL_BYTES LARGEST
#
# The files above under GAME/libraries; then a line with the build's size and file count.
make_generated_build() {
  make_generated_files "$1/libraries" "" "$2" "$3" "$4"
  du -sb "$1" | awk '{ printf "build: %d bytes, ", $1 }'
  find "$1" -type f | wc -l | awk '{ print $1 " files" }'
}
