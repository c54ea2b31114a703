import { useCallback, useSyncExternalStore } from "react";
import { reportFailure } from "../lib/reportFailure";

/**
 * Flows that outlive the page that started them (the play flow goes on
 * downloading and launching after the page is left) are held here, outside
 * React, keyed by build id. A page shows a key's latest state through
 * `useFlowState` and starts a flow through `start`; leaving the page only
 * unsubscribes. One registry per kind of flow, created at module level.
 */
export type FlowRegistry<S> = {
  /** The latest state of the key's flow, or undefined when none has run. */
  snapshot(key: string): S | undefined;
  subscribe(key: string, listener: () => void): () => void;
  /** Whether a flow for the key is running now. */
  running(key: string): boolean;
  /**
   * Starts `flow` for the key unless one is running already (false then).
   * The flow reports its state through `update`; the key counts as free
   * again however the flow ends.
   */
  start(key: string, flow: (update: (state: S) => void) => Promise<void>): boolean;
};

export function createFlowRegistry<S>(what: string): FlowRegistry<S> {
  const states = new Map<string, S>();
  const listeners = new Map<string, Set<() => void>>();
  const active = new Set<string>();

  const notify = (key: string) => listeners.get(key)?.forEach((listener) => listener());
  const update = (key: string) => (state: S) => {
    states.set(key, state);
    notify(key);
  };

  return {
    snapshot: (key) => states.get(key),
    subscribe(key, listener) {
      const set = listeners.get(key) ?? new Set();
      set.add(listener);
      listeners.set(key, set);
      return () => {
        set.delete(listener);
      };
    },
    running: (key) => active.has(key),
    start(key, flow) {
      if (active.has(key)) return false;
      active.add(key);
      void (async () => {
        try {
          await flow(update(key));
        } catch (reason) {
          reportFailure(`${what} of ${key}`)(reason);
        } finally {
          active.delete(key);
          notify(key);
        }
      })();
      return true;
    },
  };
}

/** The key's latest state; the component re-renders on every update. */
export function useFlowState<S>(registry: FlowRegistry<S>, key: string): S | undefined {
  const subscribe = useCallback((listener: () => void) => registry.subscribe(key, listener), [registry, key]);
  const snapshot = useCallback(() => registry.snapshot(key), [registry, key]);
  return useSyncExternalStore(subscribe, snapshot);
}
