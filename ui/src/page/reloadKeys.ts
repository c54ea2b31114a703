type KeyPress = Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey">;

/**
 * F5 (also with Shift or Ctrl) and R with Ctrl or Meta (also with Shift)
 * would reload the page in the web view. The key is compared without
 * regard to case, since Shift turns "r" into "R".
 */
export function isReloadKey({ key, ctrlKey, metaKey }: KeyPress): boolean {
  const name = key.toLowerCase();
  if (name === "f5") return true;
  return name === "r" && (ctrlKey || metaKey);
}
