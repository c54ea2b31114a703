// Every value the interface keeps in the two stores, with its default and
// its shape check. Screens and flows read and write through here only:
// a value never written reads as the default ("missing: empty list / off /
// empty text"), and so does a single value without its shape. The two
// stored lists of records ("accounts", "installed_clients") are read and
// written whole, with what the page does not understand kept (storedLists.ts).
import {
  callCommand,
  PlayState,
  type InstalledClient,
  type Output,
  type PlayerProfile,
  type PersistentValues,
  type SavedAccount,
} from "../native";
import {
  asJson,
  isBoolean,
  isInstalledClient,
  isLastPage,
  isOutput,
  isPlayerProfile,
  isPlayState,
  isSavedAccount,
  isString,
  listOf,
  type Check,
} from "./shapes";
import { readStoredList, storedForm, type ListStore, type StoredList } from "./storedLists";

type Entry<T> = { check: Check<T>; fallback: T };
const entry = <T>(check: Check<T>, fallback: T): Entry<T> => ({ check, fallback });

/** The stored lists of records, by name, with the record each entry is. */
export type ListEntries = { accounts: SavedAccount; installed_clients: InstalledClient };
export type ListName = keyof ListEntries;
/** The other persistent values, each one value. */
export type ValueName = Exclude<keyof PersistentValues, ListName>;

const listEntries: { [K in ListName]: Check<ListEntries[K]> } = {
  accounts: isSavedAccount,
  installed_clients: isInstalledClient,
};

/** Told to the player once, when a stored list that was no list at all has been moved aside. */
export const movedAsideTexts: Record<ListName, string> = {
  accounts:
    "Список запомненных аккаунтов был повреждён и сохранён отдельно. Лаунчер начинает с пустого списка: войдите в аккаунт заново.",
  installed_clients:
    "Список установленных сборок был повреждён и сохранён отдельно. Настройки сборок созданы заново.",
};

const persistentEntries: { [K in ValueName]: Entry<PersistentValues[K]> } = {
  current_account: entry(isString, ""),
  auto_login: entry(isBoolean, false),
  keep_password: entry(isBoolean, false),
  last_pass: entry(isString, ""),
  selected_client: entry(isString, ""),
  // No stored page shows the main page.
  last_page: entry(isLastPage, "main"),
};

/** Session values as read: a missing profile is null, there is no empty one. */
export type SessionRead = {
  session_account: PlayerProfile | null;
  outputs: Output[];
};

const sessionEntries: { [K in keyof SessionRead]: Entry<SessionRead[K]> } = {
  session_account: entry((value): value is PlayerProfile | null => value === null || isPlayerProfile(value), null),
  outputs: entry(listOf(isOutput), []),
};

const settle = <T>({ check, fallback }: Entry<T>, stored: unknown): T => (check(stored) ? stored : fallback);

/** The stores as flows take them; tests and later screens may pass their own. */
export type Stores = {
  read<K extends ValueName>(name: K): Promise<PersistentValues[K]>;
  write<K extends ValueName>(name: K, value: PersistentValues[K]): Promise<void>;
  /** A stored list of records; a value that is no list is moved aside first (`movedAside` says where). */
  readList<K extends ListName>(name: K): Promise<StoredList<ListEntries[K]>>;
  /** Writes the list: its kept entries as they were stored, then the page's own. */
  writeList<K extends ListName>(name: K, list: StoredList<ListEntries[K]>): Promise<void>;
  readSession<K extends keyof SessionRead>(name: K): Promise<SessionRead[K]>;
  writeSession<K extends keyof SessionRead>(name: K, value: NonNullable<SessionRead[K]>): Promise<void>;
  /** A build's play state, kept in the session store under the build's id; PLAY when none is stored. */
  readPlayState(buildId: string): Promise<PlayState>;
  writePlayState(buildId: string, state: PlayState): Promise<void>;
};

const persistentStore: ListStore = {
  read: (name) => callCommand("get_manager_value", { name }),
  write: async (name, value) => {
    await callCommand("set_manager_value", { name, value });
  },
};

export const stores: Stores = {
  async read(name) {
    return settle(persistentEntries[name], await persistentStore.read(name));
  },
  async write(name, value) {
    await persistentStore.write(name, asJson(value));
  },
  readList(name) {
    return readStoredList(persistentStore, name, listEntries[name]);
  },
  async writeList(name, list) {
    await persistentStore.write(name, storedForm(list));
  },
  async readSession(name) {
    return settle(sessionEntries[name], await callCommand("get_storage_value", { name }));
  },
  async writeSession(name, value) {
    await callCommand("set_storage_value", { name, value: asJson(value) });
  },
  async readPlayState(buildId) {
    return settle(entry(isPlayState, PlayState.PLAY), await callCommand("get_storage_value", { name: buildId }));
  },
  async writePlayState(buildId, state) {
    await callCommand("set_storage_value", { name: buildId, value: state });
  },
};
