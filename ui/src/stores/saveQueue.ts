// Writes of a build's settings run one after another, in the order asked:
// a read-modify-write ("Сменить папку", "Выбор папки") started after a field
// change sees that change stored, and an older record never lands after a
// newer one. One queue serves every page of a launcher run.

export type SaveQueue = {
  /** Runs `work` once every earlier piece has ended (failed ones too); yields its result. */
  run<T>(work: () => Promise<T>): Promise<T>;
};

export function createSaveQueue(): SaveQueue {
  let last: Promise<unknown> = Promise.resolve();
  return {
    run(work) {
      const next = last.then(work);
      last = next.catch(() => undefined);
      return next;
    },
  };
}
