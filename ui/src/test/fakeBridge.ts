import type { QuillstoneBridge } from "../native";

type Args = Record<string, unknown>;
/** Answers one command: return a value (or a promise), or throw to fail the call. */
export type FakeCommand = (args: Args) => unknown;

export type FakeBridge = {
  /** Every call in order, as the page made it. */
  readonly calls: { command: string; args: Args | undefined }[];
  commandNames(): string[];
  emit(event: string, payload: unknown): void;
  listenerCount(event: string): number;
};

/**
 * Installs a stand-in for the native side as `window.__quillstone`.
 * A command without a fake fails, so an unexpected call shows up.
 */
export function installFakeBridge(commands: Record<string, FakeCommand> = {}): FakeBridge {
  const calls: FakeBridge["calls"] = [];
  const listeners = new Map<string, Set<(payload: unknown) => void>>();

  const bridge: QuillstoneBridge = {
    async invoke(command, args) {
      calls.push({ command, args });
      const fake = commands[command];
      if (!fake) throw `no fake for "${command}"`;
      return fake(args ?? {});
    },
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
  };
  window.__quillstone = bridge;

  return {
    calls,
    commandNames: () => calls.map((call) => call.command),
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
