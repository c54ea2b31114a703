/**
 * Fixes the dark colour scheme. The page never follows the system's
 * light/dark setting. Transitions are held off until the next frame so
 * nothing animates from the browser's default colours.
 */
export function applyDarkScheme(doc: Document): void {
  const root = doc.documentElement;
  root.classList.add("scheme-applying");
  root.dataset.theme = "dark";
  root.style.colorScheme = "dark";
  // Force the new colours to be computed while transitions are still off.
  void doc.defaultView?.getComputedStyle(root).color;
  const view = doc.defaultView;
  const release = () => root.classList.remove("scheme-applying");
  if (view?.requestAnimationFrame) view.requestAnimationFrame(() => view.requestAnimationFrame(release));
  else release();
}
