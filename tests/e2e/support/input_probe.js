// Init script: watches key presses and context menus from two places. At the window in the capture
// phase, registered before any page script, it sees every event first and notes afterwards whether
// anyone cancelled it. On the body it notes which keys got as far as an element.
export function installInputProbe() {
  const seen = [];
  Object.defineProperty(window, "__e2eInput", { value: seen });
  // Pressing Control+R also sends a keydown of Control alone; only the key that acts counts.
  const modifiers = new Set(["Control", "Shift", "Meta", "Alt"]);
  // Noted after the dispatch has finished, when defaultPrevented is final.
  const note = (event, where) => {
    if (modifiers.has(event.key)) return;
    setTimeout(() => seen.push({ where, type: event.type, key: event.key ?? null, cancelled: event.defaultPrevented }), 0);
  };
  window.addEventListener("keydown", (event) => note(event, "window"), { capture: true });
  window.addEventListener("contextmenu", (event) => note(event, "window"), { capture: true });
  document.addEventListener("DOMContentLoaded", () => {
    document.body.addEventListener("keydown", (event) => note(event, "body"));
  });
}
