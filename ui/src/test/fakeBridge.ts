import type { CommandArgs, CommandName, CommandResult, Json, PersistentValues, QuillstoneBridge, SessionValues } from "../native";

type Args = Record<string, unknown>;
/** Answers one command: return a value (or a promise), or throw to fail the call. */
export type FakeCommand = (args: Args) => unknown;

/** One of the two value stores, held in memory; values pass through JSON like the real ones. */
export type FakeStore = {
  get(name: string): unknown;
  has(name: string): boolean;
  /** Changes a value behind the page's back, as another part of the launcher might. */
  set(name: string, value: Json): void;
  /** Everything stored, by name. */
  snapshot(): Record<string, unknown>;
};

export type FakeBridge = {
  /** Every call in order, as the page made it. */
  readonly calls: { command: string; args: Args | undefined }[];
  commandNames(): string[];
  /** Calls that have not answered yet. */
  readonly pending: number;
  /** The names written with set_manager_value / set_storage_value, in order. */
  writes(store: "persistent" | "session"): string[];
  readonly persistent: FakeStore;
  readonly session: FakeStore;
  emit(event: string, payload: unknown): void;
  listenerCount(event: string): number;
};

/** What the stores hold before the page starts; any name may be given any JSON, to stand for a damaged file. */
export type FakeStoreContents = {
  persistent?: Partial<{ [K in keyof PersistentValues]: PersistentValues[K] | Json }> & Record<string, Json>;
  session?: Partial<{ [K in keyof SessionValues]: SessionValues[K] | Json }> & Record<string, Json>;
};

const copy = <T>(value: T): T => (value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T));

function memoryStore(initial: Record<string, unknown> = {}) {
  const values = new Map<string, Json>(Object.entries(copy(initial)) as [string, Json][]);
  const view: FakeStore = {
    get: (name) => copy(values.get(name)),
    has: (name) => values.has(name),
    set: (name, value) => values.set(name, copy(value)),
    snapshot: () => copy(Object.fromEntries(values)),
  };
  return { values, view };
}

type Handler<C extends CommandName> = (args: CommandArgs<C>) => CommandResult<C>;

/**
 * Installs a stand-in for the native side as `window.__quillstone`.
 * The four store commands are answered from in-memory stores (a value never
 * written reads back as null) unless `commands` fakes them; any other
 * command without a fake fails, so an unexpected call shows up.
 */
export function installFakeBridge(commands: Record<string, FakeCommand> = {}, stores: FakeStoreContents = {}): FakeBridge {
  const calls: FakeBridge["calls"] = [];
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  let pending = 0;
  const persistent = memoryStore(stores.persistent);
  const session = memoryStore(stores.session);

  const getManager: Handler<"get_manager_value"> = ({ name }) => copy(persistent.values.get(name)) ?? null;
  const setManager: Handler<"set_manager_value"> = ({ name, value }) => {
    persistent.values.set(name, copy(value));
    return null;
  };
  const getStorage: Handler<"get_storage_value"> = ({ name }) => copy(session.values.get(name)) ?? null;
  const setStorage: Handler<"set_storage_value"> = ({ name, value }) => {
    session.values.set(name, copy(value));
    return null;
  };
  const storeCommands: Record<string, FakeCommand> = {
    get_manager_value: (args) => getManager(args as CommandArgs<"get_manager_value">),
    set_manager_value: (args) => setManager(args as CommandArgs<"set_manager_value">),
    get_storage_value: (args) => getStorage(args as CommandArgs<"get_storage_value">),
    set_storage_value: (args) => setStorage(args as CommandArgs<"set_storage_value">),
  };

  const bridge: QuillstoneBridge = {
    async invoke(command, args) {
      calls.push({ command, args });
      pending += 1;
      try {
        const fake = commands[command] ?? storeCommands[command];
        if (!fake) throw `no fake for "${command}"`;
        return await fake(args ?? {});
      } finally {
        pending -= 1;
      }
    },
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
  };
  window.__quillstone = bridge;

  const writeCommand = { persistent: "set_manager_value", session: "set_storage_value" } as const;
  return {
    calls,
    commandNames: () => calls.map((call) => call.command),
    get pending() {
      return pending;
    },
    writes: (store) => calls.filter((call) => call.command === writeCommand[store]).map((call) => String(call.args?.name)),
    persistent: persistent.view,
    session: session.view,
    emit: (event, payload) => listeners.get(event)?.forEach((handler) => handler(payload)),
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
  };
}

/** A fake that answers with the given value. */
export const answer =
  (value: unknown): FakeCommand =>
  () =>
    value;

/** A fake that fails with the given text, as the native side does. */
export const fail =
  (text: string): FakeCommand =>
  () => {
    throw text;
  };

