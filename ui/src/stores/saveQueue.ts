// Reads and writes of the builds' settings run one after another, in the
// order asked: a read-modify-write ("Сменить папку", "Выбор папки") started
// after a field change sees that change stored, a page entered after a drag
// reads the last value dragged, and an older record never lands after a
// newer one. One queue serves every page of a launcher run.

export type SaveQueue = {
  /** Runs `work` once every earlier piece has ended (failed ones too); yields its result. */
  run<T>(work: () => Promise<T>): Promise<T>;
  /**
   * Like `run`, for a write that a newer one of the same `key` makes
   * pointless: while it waits its turn, a newer `latest` of the key takes
   * its place, and both callers are answered when that one has run. A drag
   * of the memory bar thus costs one write in flight and one waiting, not
   * one per value.
   */
  latest(key: string, work: () => Promise<void>): Promise<void>;
};

type Waiting = { work: () => Promise<void>; done: Promise<void> };

export function createSaveQueue(): SaveQueue {
  let last: Promise<unknown> = Promise.resolve();
  const waiting = new Map<string, Waiting>();
  const run = <T>(work: () => Promise<T>): Promise<T> => {
    const next = last.then(work);
    last = next.catch(() => undefined);
    return next;
  };
  return {
    run,
    latest(key, work) {
      const queued = waiting.get(key);
      if (queued) {
        queued.work = work;
        return queued.done;
      }
      const piece: Waiting = { work, done: Promise.resolve() };
      piece.done = run(() => {
        // From here a newer write of the key queues behind this one.
        waiting.delete(key);
        return piece.work();
      });
      waiting.set(key, piece);
      return piece.done;
    },
  };
}
