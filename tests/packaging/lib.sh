# Shared by the package tests (sourced): make_deb BUILD_DIR OUT_DIR packs the build's Debian
# package with CPack into OUT_DIR and sets `deb` to its path.
make_deb() {
  local build=$1 out=$2
  mkdir -p "$out"
  # Directories in the package get their modes from the install rules; files keep the tree's.
  (umask 022 && cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1) || {
    cat "$out/cpack.log" >&2
    return 1
  }
  deb=$(find "$out" -maxdepth 1 -name '*.deb' | head -1)
  [ -n "$deb" ] || { echo "cpack wrote no package: $(cat "$out/cpack.log")" >&2; return 1; }
}
