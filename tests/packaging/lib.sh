# Shared by the package tests (sourced): make_deb BUILD_DIR OUT_DIR [CONFIG] packs a Debian package
# of the build with CPack into OUT_DIR and sets `deb` to its path: the launcher's (CPackConfig.cmake)
# or, with CONFIG CPackServerConfig.cmake, the launcher server's.
make_deb() {
  local build=$1 out=$2 config=${3:-CPackConfig.cmake}
  mkdir -p "$out"
  # Directories in the package get their modes from the install rules; files keep the tree's.
  (umask 022 && cpack --config "$build/$config" -B "$out" >"$out/cpack.log" 2>&1) || {
    cat "$out/cpack.log" >&2
    return 1
  }
  deb=$(find "$out" -maxdepth 1 -name '*.deb' | head -1)
  [ -n "$deb" ] || { echo "cpack wrote no package: $(cat "$out/cpack.log")" >&2; return 1; }
}
