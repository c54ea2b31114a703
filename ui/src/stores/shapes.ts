// Cheap shape checks for what the stores hold. The store file may carry a
// value written by an older launcher or edited by hand; a value that does
// not look right reads as the value's default instead of being trusted.
import type { Json, InstalledClient, Output, PlayerProfile, SavedAccount, Settings } from "../native";
import { PlayState, type LastPage } from "../native";

export type Check<T> = (value: unknown) => value is T;

type Fields = Record<string, unknown>;

const isObject = (value: unknown): value is Fields =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export const isString: Check<string> = (value): value is string => typeof value === "string";
export const isBoolean: Check<boolean> = (value): value is boolean => typeof value === "boolean";
const isNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

/** A list whose every entry passes `entry`; one bad entry spoils the list. */
export function listOf<T>(entry: Check<T>): Check<T[]> {
  return (value): value is T[] => Array.isArray(value) && value.every(entry);
}

export const isSavedAccount: Check<SavedAccount> = (value): value is SavedAccount =>
  isObject(value) && isString(value.uuid) && isString(value.login) && isString(value.refresh);

export const isSettings: Check<Settings> = (value): value is Settings =>
  isObject(value) &&
  isString(value.game_dir) &&
  isNumber(value.ram) &&
  isBoolean(value.debug) &&
  isObject(value.network) &&
  isBoolean(value.network.auto_update) &&
  isNumber(value.network.range_kb);

export const isInstalledClient: Check<InstalledClient> = (value): value is InstalledClient =>
  isObject(value) && isString(value.id) && isNumber(value.build) && isString(value.dir) && isSettings(value.settings);

export const isLastPage: Check<LastPage> = (value): value is LastPage => value === "main" || value === "lib";

export const isPlayerProfile: Check<PlayerProfile> = (value): value is PlayerProfile =>
  isObject(value) &&
  isString(value.username) &&
  isString(value.uuid) &&
  isBoolean(value.lib_access) &&
  isString(value.refresh) &&
  isString(value.token);

// The catalogue came from the native side as a whole; the members the
// screens branch on are checked, the rest is handed back to commands unchanged.
export const isOutput: Check<Output> = (value): value is Output =>
  isObject(value) &&
  isString(value.id) &&
  isNumber(value.build) &&
  isBoolean(value.main) &&
  isString(value.title) &&
  Array.isArray(value.files) &&
  Array.isArray(value.client_servers);

const playStates: readonly unknown[] = Object.values(PlayState);
export const isPlayState: Check<PlayState> = (value): value is PlayState => playStates.includes(value);

/** For writing: the records are JSON by construction. */
export const asJson = <T>(value: T): Json => value as Json;
