#!/usr/bin/env bash
# A gcc -wrapper for the Windows cross build (cmake/toolchains/mingw-w64-posix.cmake): it runs the
# driver's subprograms as they are, except the link step, which goes to lld's MinGW linker instead
# of GNU ld. Debian's MinGW gcc names its linker at build time (-fuse-ld cannot change it), and GNU
# ld takes 15 to 20 s for each statically linked test program where lld takes under a second.
#
#   x86_64-w64-mingw32-g++-posix -wrapper mingw-link-with-lld.sh ...
set -euo pipefail
program=$1
shift
case "$program" in
  */collect2 | collect2)
    args=()
    while [ $# -gt 0 ]; do
      case "$1" in
        -plugin) shift ;;     # the LTO plugin and its options, which only GNU ld knows
        -plugin-opt=*) ;;
        *) args+=("$1") ;;
      esac
      shift
    done
    # GCC bug 110572's duplicate (the reason for --allow-multiple-definition) is expected: lld
    # reports it as a warning, which is left out; everything else it says is passed on.
    messages=$(mktemp)
    trap 'rm -f "$messages"' EXIT
    status=0
    "${QUILL_LLD:-ld.lld}" "${args[@]}" 2>"$messages" || status=$?
    awk '/warning: duplicate symbol: std::type_info::operator==/ { skipping = 1; next }
         skipping && /^>>> / { next }
         { skipping = 0; print }' "$messages" >&2
    exit "$status"
    ;;
  *) exec "$program" "$@" ;;
esac
