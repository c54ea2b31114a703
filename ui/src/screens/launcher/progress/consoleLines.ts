// The game console's lines: collected whether the console is open or not,
// capped to the last `CONSOLE_LINE_LIMIT`, so a long game keeps neither
// growing memory nor growing work per line. The console view follows the
// additions instead of drawing the whole list again for every line.

export const CONSOLE_LINE_LIMIT = 10_000;
// Lines are dropped in batches of this many, so trimming costs little per line.
const TRIM_SLACK = 1_000;

export type ConsoleChange = { kind: "cleared" } | { kind: "added"; line: string };

export type ConsoleLines = {
  add(line: string): void;
  clear(): void;
  /** The kept lines, oldest first. */
  all(): readonly string[];
  /** Follows every change from now on; the function returned stops it. */
  follow(listener: (change: ConsoleChange) => void): () => void;
};

export function createConsoleLines(limit = CONSOLE_LINE_LIMIT): ConsoleLines {
  let lines: string[] = [];
  const listeners = new Set<(change: ConsoleChange) => void>();
  return {
    add(line) {
      lines.push(line);
      if (lines.length > limit + TRIM_SLACK) lines = lines.slice(-limit);
      listeners.forEach((listener) => listener({ kind: "added", line }));
    },
    clear() {
      lines = [];
      listeners.forEach((listener) => listener({ kind: "cleared" }));
    },
    all: () => (lines.length > limit ? lines.slice(-limit) : lines),
    follow(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
