import { lazy, type ComponentType } from "react";

/**
 * A part of the page in a script file of its own, fetched the first time it is needed (or earlier
 * through `preload`), so the first paint parses only the start screen's code. Once fetched, the
 * part renders at once: React's `lazy` takes a promise that is settled already without waiting a
 * turn, so a screen shown after `preload` never passes through a blank frame.
 */
export type LazyPart<P> = {
  Component: ComponentType<P>;
  preload: () => Promise<void>;
};

export function lazyPart<P extends object>(load: () => Promise<ComponentType<P>>): LazyPart<P> {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<void> | null = null;
  const preload = () => {
    loading ??= load().then(
      (component) => {
        loaded = component;
      },
      (error: unknown) => {
        loading = null; // a later need tries again
        throw error;
      },
    );
    return loading;
  };
  const Component = lazy<ComponentType<P>>(() => {
    const ready = loaded;
    if (ready) {
      // A thenable that answers at once: React reads the part in the same render.
      const settled = {
        then(resolve: (part: { default: ComponentType<P> }) => void) {
          resolve({ default: ready });
        },
      };
      return settled as unknown as Promise<{ default: ComponentType<P> }>;
    }
    return preload().then(() => ({ default: loaded! }));
  });
  return { Component, preload };
}
