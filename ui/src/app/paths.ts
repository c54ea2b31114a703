export const paths = {
  start: "/",
  login: "/login",
  change: "/change",
  launcher: "/launcher",
} as const;

/** Navigation state carried by every move to the sign-in screen. */
export type LoginNavState = {
  /** True lets the sign-in screen resume the current saved account by itself. */
  bootstrap: boolean;
};

/** Reads the sign-in screen's navigation state; anything else never signs in by itself. */
export function readLoginNavState(state: unknown): LoginNavState {
  const bootstrap =
    typeof state === "object" && state !== null && "bootstrap" in state && state.bootstrap === true;
  return { bootstrap };
}
