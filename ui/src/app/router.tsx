import { createContext, useCallback, useContext, useLayoutEffect, useMemo, useState, type ReactNode } from "react";

/**
 * The page's routes are four fixed paths, moved between only by replacing the current history
 * entry; this is all the routing the page needs, in a few lines instead of a routing library
 * (which was a fifth of the script parsed before the first frame).
 */

/** Where the page is: the path and the state the move there carried. */
export type Place = { pathname: string; state: unknown };

type Navigation = { place: Place; replace: (pathname: string, state?: unknown) => void };

const NavigationContext = createContext<Navigation | null>(null);

function currentPlace(win: Window): Place {
  return { pathname: win.location.pathname, state: win.history.state as unknown };
}

/**
 * Keeps the place in the window's history. A move replaces the current entry (so there is never a
 * route to go back to); a history move made outside the page (a back gesture) is followed.
 */
export function Router({ children }: { children: ReactNode }) {
  const [place, setPlace] = useState(() => currentPlace(window));
  useLayoutEffect(() => {
    const follow = () => setPlace(currentPlace(window));
    window.addEventListener("popstate", follow);
    return () => window.removeEventListener("popstate", follow);
  }, []);
  const replace = useCallback((pathname: string, state: unknown = null) => {
    window.history.replaceState(state, "", pathname);
    setPlace({ pathname, state });
  }, []);
  const navigation = useMemo<Navigation>(() => ({ place, replace }), [place, replace]);
  return <NavigationContext.Provider value={navigation}>{children}</NavigationContext.Provider>;
}

function useNavigation(): Navigation {
  const navigation = useContext(NavigationContext);
  if (!navigation) throw new Error("A route was drawn outside the router");
  return navigation;
}

/** The place shown. */
export const usePlace = (): Place => useNavigation().place;

/** Moves to another path, replacing the current history entry. */
export const useReplace = (): Navigation["replace"] => useNavigation().replace;

/** Moves to `to` as soon as it is drawn (a path that names no screen). */
export function Redirect({ to }: { to: string }) {
  const replace = useReplace();
  useLayoutEffect(() => replace(to), [replace, to]);
  return null;
}
