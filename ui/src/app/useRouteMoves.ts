import { useMemo } from "react";
import { paths, type LoginNavState } from "./paths";
import { useReplace } from "./router";

export type RouteMoves = {
  /** To sign-in; `bootstrap` true lets it resume the current saved account by itself. */
  toLogin(bootstrap: boolean): void;
  toLauncher(): void;
  toChange(): void;
};

/**
 * The moves between routes. Each replaces the current history entry, so the
 * page's history never holds a route to go back to: a back gesture (mouse
 * button, Alt+Left) would otherwise re-run the start sequence, or return to
 * sign-in with `bootstrap` on and resume the session by itself.
 */
export function useRouteMoves(): RouteMoves {
  const replace = useReplace();
  return useMemo(
    () => ({
      toLogin(bootstrap) {
        const state: LoginNavState = { bootstrap };
        replace(paths.login, state);
      },
      toLauncher() {
        replace(paths.launcher);
      },
      toChange() {
        replace(paths.change);
      },
    }),
    [replace],
  );
}
