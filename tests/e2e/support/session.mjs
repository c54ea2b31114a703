// One test's world: a fresh e2e-bridge and a fresh browser wired to it, both ended after the test.
import { openLauncher } from "./browser.mjs";
import { startBridge } from "./bridge_process.mjs";
import { shortenStartHolds } from "./start_holds.js";

// `home` (from makeHome) keeps the persistent store between sessions of one test. The start
// screen's 2 s holds pass in 50 ms unless `realStartHolds` (the tests of the start screen itself).
export async function launcherSession(t, initScripts = [], { home, realStartHolds = false } = {}) {
  const bridge = await startBridge({ home });
  t.after(bridge.stop);
  const scripts = realStartHolds ? initScripts : [[shortenStartHolds, 50], ...initScripts];
  const launcher = await openLauncher(t, bridge, scripts);
  // Ends this run of the launcher before the test does (its after hooks then find it ended).
  const end = async () => {
    await launcher.closeBrowser();
    await bridge.stop();
  };
  return { bridge, end, ...launcher };
}

/** How often a page-side condition is checked while a test waits for it (`waitForFunction`). */
export const POLL_MS = 100;

/** A promise that settles false if `event` fires on the page within `ms`, true otherwise. */
export function staysQuiet(page, event, ms, predicate = () => true) {
  return page.waitForEvent(event, { timeout: ms, predicate }).then(
    () => false,
    () => true,
  );
}

/** Polls `probe` until it answers something truthy; fails with `what` after `ms`. */
export async function eventually(probe, what, ms = 5_000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out after ${ms} ms waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
