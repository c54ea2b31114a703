// The two stored lists of records, "accounts" and "installed_clients". The store is enciphered, so
// no player can mend it by hand: whatever it holds, the page must find a way forward without losing
// anything. An entry the page does not understand (one an older launcher wrote, say) is kept as it
// was stored and written back with the list; a value that is no list at all is moved aside once,
// under a name of its own that nothing deletes, and the page starts from an empty list.
import type { Json } from "../native";
import type { Check } from "./shapes";

/** A stored list as the page reads it. */
export type StoredList<T> = {
  /** The entries the page understands, in stored order: the ones it uses. */
  entries: T[];
  /** The entries it does not understand, exactly as stored; written back before the others. */
  kept: Json[];
  /** The name the stored value was moved aside to, when it was no list; null otherwise. */
  movedAside: string | null;
};

/** More entries than any launcher writes (one per player, one per build): such a value is moved aside as damaged. */
export const STORED_LIST_LIMIT = 1000;

/** The n-th name a damaged value of `name` may be moved to: "accounts.damaged", "accounts.damaged.2", ... */
export const asideName = (name: string, n = 1) => (n === 1 ? `${name}.damaged` : `${name}.damaged.${n}`);

/** What the list's store calls are made with. */
export type ListStore = {
  read(name: string): Promise<unknown>;
  write(name: string, value: Json): Promise<void>;
};

export const emptyList = <T>(): StoredList<T> => ({ entries: [], kept: [], movedAside: null });

/** The same list with other entries the page uses; what it does not understand stays. */
export const withEntries = <T>(list: StoredList<T>, entries: T[]): StoredList<T> => ({ ...list, entries });

/** What is written for a list: the entries kept as stored, then the page's own. */
export const storedForm = <T>(list: StoredList<T>): Json[] => [...list.kept, ...(list.entries as Json[])];

/**
 * Reads a stored list. Missing: empty. A list: split into the entries that pass `check` and the
 * ones kept as stored. Anything else (no list, or more entries than `STORED_LIST_LIMIT`): copied
 * to the first `asideName` not taken (an earlier copy is never written over), then an empty list
 * stored in its place; the copy is written first, so nothing is lost if the second write fails.
 */
export async function readStoredList<T>(store: ListStore, name: string, check: Check<T>): Promise<StoredList<T>> {
  const stored = await store.read(name);
  if (stored === null || stored === undefined) return emptyList();
  if (Array.isArray(stored) && stored.length <= STORED_LIST_LIMIT) {
    const list = emptyList<T>();
    for (const entry of stored as Json[]) {
      if (check(entry)) list.entries.push(entry);
      else list.kept.push(entry);
    }
    return list;
  }
  const aside = await freeName(store, name);
  await store.write(aside, stored as Json);
  await store.write(name, []);
  return { ...emptyList<T>(), movedAside: aside };
}

async function freeName(store: ListStore, name: string): Promise<string> {
  for (let n = 1; ; n += 1) {
    const candidate = asideName(name, n);
    if ((await store.read(candidate)) === null) return candidate;
  }
}
