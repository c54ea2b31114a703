// The game console's lines: collected whether the console is open or not.
// The view keeps the last `CONSOLE_LINE_LIMIT`, so a long game keeps neither
// growing memory nor growing work per line there; "Скопировать" takes every
// line of the run, up to `CONSOLE_TEXT_LIMIT` of text, and says so when the
// rest had to be left out. The console view follows the additions instead
// of drawing the whole list again for every line.

export const CONSOLE_LINE_LIMIT = 10_000;
/** Text kept for the copy, in UTF-16 code units: 64 MiB of memory. */
export const CONSOLE_TEXT_LIMIT = 32 * 1024 * 1024;
/** The copy's last line once the limit was reached. */
export const CONSOLE_CUT_TEXT = "[Лаунчер: дальше строки игры не сохранены для копирования: их текст длиннее 64 МБ.]";
// Lines leave the view in batches of this many, so trimming costs little per line.
const TRIM_SLACK = 1_000;

export type ConsoleChange = { kind: "cleared" } | { kind: "added"; line: string };

export type ConsoleLines = {
  add(line: string): void;
  clear(): void;
  /** The lines the view shows: the last `CONSOLE_LINE_LIMIT`, oldest first. */
  all(): readonly string[];
  /** Every line since the last clear, joined by line breaks, for the clipboard. */
  text(): string;
  /** Follows every change from now on; the function returned stops it. */
  follow(listener: (change: ConsoleChange) => void): () => void;
};

export function createConsoleLines(limit = CONSOLE_LINE_LIMIT, textLimit = CONSOLE_TEXT_LIMIT): ConsoleLines {
  let shown: string[] = [];
  // The whole run's lines share their strings with the view's: a line is held once.
  let kept: string[] = [];
  let keptLength = 0;
  let cut = false;
  const listeners = new Set<(change: ConsoleChange) => void>();
  return {
    add(line) {
      shown.push(line);
      if (shown.length > limit + TRIM_SLACK) shown = shown.slice(-limit);
      if (!cut) {
        // Each line costs its length and a line break.
        if (keptLength + line.length + 1 > textLimit) cut = true;
        else {
          kept.push(line);
          keptLength += line.length + 1;
        }
      }
      listeners.forEach((listener) => listener({ kind: "added", line }));
    },
    clear() {
      shown = [];
      kept = [];
      keptLength = 0;
      cut = false;
      listeners.forEach((listener) => listener({ kind: "cleared" }));
    },
    all: () => (shown.length > limit ? shown.slice(-limit) : shown),
    text: () => (cut ? [...kept, CONSOLE_CUT_TEXT] : kept).join("\n"),
    follow(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
