// Inside the shell the page is a program window: the reload keys and the context menu are cancelled
// before anything on the page sees them. Served from any other host it keeps the browser's ways.
// (Headless Chromium reloads on no key at all, so what is checked is that the page cancels them.)
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { installInputProbe } from "../support/input_probe.js";
import { POLL_MS, launcherSession, staysQuiet } from "../support/session.mjs";

const RELOAD_KEYS = ["F5", "Control+KeyR", "Shift+F5", "Control+Shift+KeyR", "Meta+KeyR"];
const PLAIN_KEY = "KeyA";

// Presses every reload key, a plain key and the secondary button; answers what the probe saw.
async function pressAll(page) {
  await page.locator('[data-screen="start"]').waitFor({ state: "visible" });
  for (const key of [...RELOAD_KEYS, PLAIN_KEY]) await page.keyboard.press(key);
  const viewport = page.viewportSize();
  await page.mouse.click(viewport.width / 2, viewport.height / 2, { button: "right" });
  // Reload keys and the plain key at the window, the context menu, and at least the plain key on the body.
  const expected = RELOAD_KEYS.length + 2 + 1;
  await page.waitForFunction((count) => window.__e2eInput.length >= count, expected, { timeout: 5_000, polling: POLL_MS });
  const seen = await page.evaluate(() => window.__e2eInput);
  const atWindow = seen.filter((entry) => entry.where === "window");
  return {
    reloadKeys: atWindow.slice(0, RELOAD_KEYS.length),
    plainKey: atWindow[RELOAD_KEYS.length],
    contextMenu: atWindow.find((entry) => entry.type === "contextmenu"),
    keysAtBody: seen.filter((entry) => entry.where === "body").map((entry) => entry.key.toLowerCase()),
  };
}

describe("shell guards", () => {
  test("on the shell's host, reload keys and the context menu are cancelled and nothing reloads", async (t) => {
    const { page, shellUrl } = await launcherSession(t, [[installInputProbe]]);
    await page.goto(shellUrl);
    await page.evaluate(() => {
      window.__e2eMarker = "still here";
    });
    const noNavigation = staysQuiet(page, "framenavigated", 1_000, (frame) => frame === page.mainFrame());

    const seen = await pressAll(page);

    assert.equal(seen.reloadKeys.length, RELOAD_KEYS.length);
    for (const [i, entry] of seen.reloadKeys.entries()) {
      assert.equal(entry.cancelled, true, `${RELOAD_KEYS[i]} was not cancelled: ${JSON.stringify(entry)}`);
    }
    assert.equal(seen.plainKey.cancelled, false, "a plain key must pass");
    assert.deepEqual(seen.keysAtBody, ["a"], "only the plain key may reach an element");
    assert.equal(seen.contextMenu?.cancelled, true, "the context menu was not cancelled");

    assert.ok(await noNavigation, "the page navigated");
    assert.equal(await page.evaluate(() => window.__e2eMarker), "still here");
    assert.equal(await page.evaluate(() => location.pathname), "/");
  });

  test("from another host the same page leaves keys and the context menu alone", async (t) => {
    const { page, bridge } = await launcherSession(t, [[installInputProbe]]);
    await page.goto(`http://127.0.0.1:${bridge.port}/index.html`);

    const seen = await pressAll(page);

    assert.deepEqual(
      seen.reloadKeys.map((entry) => entry.cancelled),
      RELOAD_KEYS.map(() => false),
    );
    assert.deepEqual(seen.keysAtBody, ["f5", "r", "f5", "r", "r", "a"]);
    assert.equal(seen.contextMenu?.cancelled, false);
  });
});
