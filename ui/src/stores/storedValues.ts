// Every value the interface keeps in the two stores, with its default and
// its shape check. Screens and flows read and write through here only:
// a value never written reads as the default ("missing: empty list / off /
// empty text"), and so does a single value without its shape. A stored
// list of records ("accounts", "installed_clients") without its shape is a
// failed read instead: its default would be written back over every other
// account or build at the next save.
import { callCommand, PlayState, type Output, type PlayerProfile, type PersistentValues } from "../native";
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

/** `strict`: a value present but without its shape fails the read instead of reading as the fallback. */
type Entry<T> = { check: Check<T>; fallback: T; strict?: boolean; name?: string };
const entry = <T>(check: Check<T>, fallback: T): Entry<T> => ({ check, fallback });
const strictList = <T>(name: string, check: Check<T>, fallback: T): Entry<T> => ({ check, fallback, strict: true, name });

/** The failure of reading a stored list that is damaged; shown to the player like any failed call. */
export const damagedListText = (name: string) =>
  `Не удалось прочитать сохранённый список «${name}»: он повреждён. Лаунчер не будет его перезаписывать.`;

const persistentEntries: { [K in keyof PersistentValues]: Entry<PersistentValues[K]> } = {
  accounts: strictList("accounts", listOf(isSavedAccount), []),
  current_account: entry(isString, ""),
  auto_login: entry(isBoolean, false),
  keep_password: entry(isBoolean, false),
  last_pass: entry(isString, ""),
  selected_client: entry(isString, ""),
  installed_clients: strictList("installed_clients", listOf(isInstalledClient), []),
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

function settle<T>({ check, fallback, strict, name }: Entry<T>, stored: unknown): T {
  if (check(stored)) return stored;
  if (strict && stored !== null && stored !== undefined) throw damagedListText(name ?? "");
  return fallback;
}

/** The stores as flows take them; tests and later screens may pass their own. */
export type Stores = {
  read<K extends keyof PersistentValues>(name: K): Promise<PersistentValues[K]>;
  write<K extends keyof PersistentValues>(name: K, value: PersistentValues[K]): Promise<void>;
  readSession<K extends keyof SessionRead>(name: K): Promise<SessionRead[K]>;
  writeSession<K extends keyof SessionRead>(name: K, value: NonNullable<SessionRead[K]>): Promise<void>;
  /** A build's play state, kept in the session store under the build's id; PLAY when none is stored. */
  readPlayState(buildId: string): Promise<PlayState>;
  writePlayState(buildId: string, state: PlayState): Promise<void>;
};

export const stores: Stores = {
  async read(name) {
    return settle(persistentEntries[name], await callCommand("get_manager_value", { name }));
  },
  async write(name, value) {
    await callCommand("set_manager_value", { name, value: asJson(value) });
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
