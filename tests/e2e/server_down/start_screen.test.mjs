// The start screen with nothing listening on the launcher's port: after the connection check the
// fixed error box stays, and the page never moves on.
import assert from "node:assert/strict";
import { before, describe, test } from "node:test";
import { LAUNCHER_PORT, launcherPortAccepts } from "../support/launcher_port.mjs";
import { installScreenLog, screenLog, screenStates } from "../support/screen_log.js";
import { POLL_MS, launcherSession } from "../support/session.mjs";

const HELD_MS = 1950;
// Longer than a sequence that wrongly went on would take to reach sign-in (two more 2 s holds).
const WATCH_MS = 4500;

describe("start screen, launcher server down", () => {
  before(async () => {
    assert.ok(!(await launcherPortAccepts()), `something listens on 127.0.0.1:${LAUNCHER_PORT}; stop it for these cases`);
  });

  test("shows the server error box after the connection check and stays on /", async (t) => {
    const { page, shellUrl } = await launcherSession(t, [[installScreenLog]], { realStartHolds: true });
    await page.goto(shellUrl);

    const box = page.locator('[data-screen="start"]').getByText("Неизвестная ошибка на стороне сервера");
    await box.waitFor({ state: "visible", timeout: 8_000 });
    await page.locator('[data-screen="start"]').getByText("Ошибка!").waitFor({ state: "visible", timeout: 1_000 });

    const expected = [
      ["/", "start", "Проверка соединения"],
      ["/", "start", "Ошибка! Неизвестная ошибка на стороне сервера"],
    ];
    assert.deepEqual(await screenStates(page), expected);
    const [connecting, failed] = await screenLog(page);
    assert.ok(failed.at - connecting.at >= HELD_MS, `the box came ${failed.at - connecting.at} ms after "Проверка соединения"`);

    // Waits for any change of screen or path; none may come.
    const changed = await page
      .waitForFunction((count) => window.__e2eScreenLog.length > count || location.pathname !== "/", expected.length, {
        timeout: WATCH_MS,
        polling: POLL_MS,
      })
      .then(
        () => true,
        () => false,
      );
    assert.equal(changed, false, `the page moved on: ${JSON.stringify(await screenStates(page))}`);
    assert.equal(await page.evaluate(() => location.pathname), "/");
    assert.ok(await box.isVisible());
  });
});
