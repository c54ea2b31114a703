/**
 * The shell may load the page as "/index.html"; the interface always
 * begins on the start screen at "/".
 */
export function resetToStartPath(win: Window): void {
  if (win.location.pathname !== "/") win.history.replaceState(null, "", "/");
}
