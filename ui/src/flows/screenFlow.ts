// Flows are plain async functions: what they call (commands, stores, the
// wait) and what they show (a view of setter callbacks) are passed in, so
// a test can run them against the fake bridge and fake timers.
import { pause } from "../lib/pause";

/** One run of a flow; the signal aborts when the screen it belongs to is left. */
export type Flow = (signal: AbortSignal) => Promise<void>;

/** Waits `ms`; false when the signal aborted first. */
export type Wait = (ms: number, signal: AbortSignal) => Promise<boolean>;
export const wait: Wait = pause;

/**
 * Makes every method of `view` a no-op once `signal` has aborted, so a
 * flow that is still awaiting a call when its screen is left can neither
 * set state on the old screen nor navigate away from the new one.
 */
export function guardView<V extends Record<string, (...args: never[]) => unknown>>(view: V, signal: AbortSignal): V {
  const guarded: Record<string, (...args: never[]) => unknown> = {};
  for (const [name, method] of Object.entries(view)) {
    guarded[name] = (...args: never[]) => (signal.aborted ? undefined : method(...args));
  }
  return guarded as V;
}

/**
 * Holds the busy flag for the time of `work` and clears it however `work`
 * ends: an overlay left open would make the whole window inert, even its
 * close button.
 */
export async function whileBusy<T>(setBusy: (busy: boolean) => void, work: () => Promise<T>): Promise<T> {
  setBusy(true);
  try {
    return await work();
  } finally {
    setBusy(false);
  }
}
