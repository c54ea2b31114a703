import { isReloadKey } from "./reloadKeys";

/** The host the shell serves its own copy of the page from. */
export const SHELL_HOST = "quillstone.localhost";

const GUARD_STYLE = `
* { -webkit-tap-highlight-color: transparent; }
input, textarea { -webkit-user-select: text; user-select: text; }
`;

// Duck-typed: the guarded window need not be the realm this module runs in.
function isEditable(target: EventTarget | null): boolean {
  const element = target as Element | null;
  return typeof element?.closest === "function" && element.closest("input, textarea, [contenteditable='true']") !== null;
}

/**
 * Inside the shell the page must behave like a program window, not a web
 * page: it cannot be reloaded, and there is no context menu, text
 * selection or dragging. A development server keeps the browser's normal
 * behaviour. Returns a function that removes the guards.
 */
export function installShellGuards(win: Window): () => void {
  if (win.location.hostname !== SHELL_HOST) return () => undefined;
  const doc = win.document;

  // Window, capture phase: runs before any element sees the key.
  const onKeyDown = (event: KeyboardEvent) => {
    if (!isReloadKey(event)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
  };
  const cancel = (event: Event) => event.preventDefault();
  // Text in fields stays selectable, so their selection is not cancelled.
  const cancelSelection = (event: Event) => {
    if (!isEditable(event.target)) event.preventDefault();
  };

  win.addEventListener("keydown", onKeyDown, { capture: true });
  doc.addEventListener("contextmenu", cancel, { capture: true });
  doc.addEventListener("dragstart", cancel, { capture: true });
  doc.addEventListener("selectstart", cancelSelection, { capture: true });

  const style = doc.createElement("style");
  style.dataset.guard = "shell";
  style.textContent = GUARD_STYLE;
  doc.head.appendChild(style);

  const body = doc.body;
  for (const attribute of ["oncontextmenu", "onselectstart", "ondragstart"]) {
    body.setAttribute(attribute, "return false");
  }

  return () => {
    win.removeEventListener("keydown", onKeyDown, { capture: true });
    doc.removeEventListener("contextmenu", cancel, { capture: true });
    doc.removeEventListener("dragstart", cancel, { capture: true });
    doc.removeEventListener("selectstart", cancelSelection, { capture: true });
    style.remove();
    for (const attribute of ["oncontextmenu", "onselectstart", "ondragstart"]) {
      body.removeAttribute(attribute);
    }
  };
}
