// The native side injects `window.__quillstone` before any page script runs.
// Everything that talks to it goes through this file, so the rest of the
// interface never depends on the global directly.

import { failureText } from "../lib/failureText";

export type Unlisten = () => void;

export interface QuillstoneBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Unlisten;
}

declare global {
  interface Window {
    __quillstone?: QuillstoneBridge;
  }
}

/** Text of a failed call when the page runs without the native shell. */
export function bridgeMissingText(command: string): string {
  return `Native bridge unavailable (window.__quillstone is not defined); cannot call "${command}"`;
}

function currentBridge(): QuillstoneBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__quillstone;
}


/**
 * Calls one native command (or shell facility). Resolves with its JSON
 * result; rejects with its failure text, unchanged.
 */
export async function invokeBridge(command: string, args: Record<string, unknown>): Promise<unknown> {
  const bridge = currentBridge();
  if (!bridge) throw bridgeMissingText(command);
  try {
    return await bridge.invoke(command, args);
  } catch (reason) {
    // The bridge promises a string; anything else becomes text, so callers can always show what they catch.
    throw failureText(reason);
  }
}

/** Subscribes to a native event; without a bridge no event can arrive. */
export function listenBridge(event: string, handler: (payload: unknown) => void): Unlisten {
  const bridge = currentBridge();
  if (!bridge) return () => undefined;
  return bridge.listen(event, handler);
}
