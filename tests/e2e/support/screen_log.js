// Init script: records every distinct state of the screen (path, which screen, its text) with the
// page's clock, so a test can check the order and pacing of what the player saw, not only the
// end state.
export function installScreenLog() {
  const log = [];
  Object.defineProperty(window, "__e2eScreenLog", { value: log });
  let last = "";
  const note = () => {
    const screen = document.querySelector("[data-screen]");
    if (!screen) return;
    const entry = {
      path: location.pathname,
      screen: screen.getAttribute("data-screen"),
      text: screen.innerText.replace(/\s+/g, " ").trim(),
      at: performance.now(),
    };
    const key = JSON.stringify([entry.path, entry.screen, entry.text]);
    if (key === last) return;
    last = key;
    log.push(entry);
  };
  new MutationObserver(note).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
}

/** The log so far, without the times: [[path, screen, text], ...]. */
export async function screenStates(page) {
  return (await page.evaluate(() => window.__e2eScreenLog)).map(({ path, screen, text }) => [path, screen, text]);
}

/** The full log, times in ms of the page's clock. */
export function screenLog(page) {
  return page.evaluate(() => window.__e2eScreenLog);
}
