#!/usr/bin/env python3
"""Cuts the interface's two fonts (Exo 2 regular and bold, TrueType from @expo-google-fonts/exo-2)
down to the characters of src/styles/fontSubset.json and writes them as WOFF2, which the page
preloads. Run from ui/ before the build (scripts/build-ui.sh, npm's prebuild and predev); needs
Debian's python3-fonttools and python3-brotli.
  subset_fonts.py [OUT_DIR]   (default: generated/fonts)"""
import json
import sys
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTFont

FONTS = {
    "Exo2-400.woff2": "node_modules/@expo-google-fonts/exo-2/400Regular/Exo2_400Regular.ttf",
    "Exo2-700.woff2": "node_modules/@expo-google-fonts/exo-2/700Bold/Exo2_700Bold.ttf",
}


def code_points() -> list[int]:
    ranges = json.loads(Path("src/styles/fontSubset.json").read_text(encoding="utf-8"))["ranges"]
    return [c for first, last in ranges for c in range(int(first, 16), int(last, 16) + 1)]


def main() -> None:
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "generated/fonts")
    out.mkdir(parents=True, exist_ok=True)
    wanted = code_points()
    options = subset.Options()
    options.flavor = "woff2"
    options.layout_features = ["kern", "liga", "calt", "ccmp", "locl", "mark", "mkmk"]
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6]  # copyright, names, version: the licence's notice stays
    options.notdef_outline = True
    # Hinting and the device metrics tables stay: without them text widths round differently and
    # the layout moves by a pixel here and there.
    options.hinting = True
    options.desubroutinize = True
    for name, source in FONTS.items():
        # The original time stamp: the same sources give the same bytes (the build is cached by them).
        font = TTFont(source, recalcTimestamp=False)
        had = set(font.getBestCmap())
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=wanted)
        subsetter.subset(font)
        kept = set(font.getBestCmap())
        lost = sorted(c for c in wanted if c in had and c not in kept)
        if lost:
            sys.exit(f"subset_fonts: {name} lost {', '.join(f'U+{c:04X}' for c in lost)}")
        target = out / name
        font.flavor = "woff2"
        font.save(str(target))
        print(f"subset_fonts: {target} ({target.stat().st_size} bytes, {len(kept)} characters)")


if __name__ == "__main__":
    main()
