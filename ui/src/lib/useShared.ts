import { useReducer, useState } from "react";

/**
 * A value a component renders and that callbacks outside rendering (a flow
 * running on) read as it is now: one place holds it, and setting it draws
 * the component again.
 */
export type Shared<T> = { get(): T; set(value: T): void };

export function useShared<T>(initial: T): Shared<T> {
  const [, redraw] = useReducer((count: number) => count + 1, 0);
  const [shared] = useState<Shared<T>>(() => {
    let value = initial;
    return {
      get: () => value,
      set: (next) => {
        value = next;
        redraw();
      },
    };
  });
  return shared;
}
