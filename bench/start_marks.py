#!/usr/bin/env python3
"""Reads the start marks a window wrote to its standard output ("quillstone-start {...}" lines:
the shell's "shown", the page's "navigation", "script", "commit", "fonts", "frame", each in
milliseconds since the epoch) and prints each as milliseconds after the process start, in the
order of MARKS, "-" for a mark the output lacks.
  start_marks.py OUTPUT_FILE START_NS"""
import json
import re
import sys

MARKS = ["shown", "navigation", "script", "commit", "fonts", "frame"]


def main() -> None:
    path, start_ns = sys.argv[1], int(sys.argv[2])
    marks: dict[str, float] = {}
    with open(path, encoding="utf-8", errors="replace") as output:
        for line in output:
            found = re.search(r"quillstone-start (\{.*\})", line)
            if found:
                marks.update(json.loads(found.group(1)))
    start_ms = start_ns / 1e6
    print(" ".join(f"{marks[m] - start_ms:.0f}" if m in marks else "-" for m in MARKS))


if __name__ == "__main__":
    main()
