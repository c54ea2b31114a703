/**
 * Start-up marks of the page, for the start-up benchmark: when the script's first line ran, when
 * React first committed, when the fonts were ready and when the first frame after both was
 * painted, each in milliseconds since the epoch (the navigation start is the page's time origin).
 * They go to the message handler "quillstoneStart", which the shell offers only when the benchmark
 * asks for them; otherwise nothing is sent.
 */
export type StartMark = "script" | "commit" | "fonts" | "frame";

type StartMarksWindow = Window & {
  webkit?: { messageHandlers?: { quillstoneStart?: { postMessage(text: string): void } } };
};

const marks: Partial<Record<StartMark, number>> = {};

function now(): number {
  return performance.timeOrigin + performance.now();
}

export function markStart(name: StartMark): void {
  marks[name] ??= now();
}

markStart("script");

/**
 * Marks the commit, waits for the fonts the first layout asked for and for the next painted frame,
 * then sends the marks. Resolves once that frame is out (at once when called again).
 */
export function reportStartAfterCommit(doc: Document): Promise<void> {
  if (marks.commit !== undefined) return Promise.resolve();
  markStart("commit");
  // The layout starts the font loads the rendered text needs; "ready" waits for them.
  void doc.body.offsetHeight;
  return doc.fonts.ready.then(
    () =>
      new Promise<void>((resolve) => {
        markStart("fonts");
        // The second callback runs once the frame the first one led into has been produced.
        requestAnimationFrame(() =>
          requestAnimationFrame(() => {
            markStart("frame");
            const handler = (window as StartMarksWindow).webkit?.messageHandlers?.quillstoneStart;
            handler?.postMessage(JSON.stringify({ navigation: performance.timeOrigin, ...marks }));
            resolve();
          }),
        );
      }),
  );
}
