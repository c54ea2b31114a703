import { useMemo } from "react";
import { useNavigate } from "react-router";
import { paths, type LoginNavState } from "./paths";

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
  const navigate = useNavigate();
  return useMemo(
    () => ({
      toLogin(bootstrap) {
        const state: LoginNavState = { bootstrap };
        void navigate(paths.login, { state, replace: true });
      },
      toLauncher() {
        void navigate(paths.launcher, { replace: true });
      },
      toChange() {
        void navigate(paths.change, { replace: true });
      },
    }),
    [navigate],
  );
}
