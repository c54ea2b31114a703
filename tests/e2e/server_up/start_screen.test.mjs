// The start screen with the reference server listening on the launcher's port: it checks the
// connection, asks for a newer launcher (none is offered) and hands over to sign-in.
import assert from "node:assert/strict";
import { before, describe, test } from "node:test";
import { LAUNCHER_PORT, launcherPortAccepts } from "../support/launcher_port.mjs";
import { installScreenLog, screenLog, screenStates } from "../support/screen_log.js";
import { POLL_MS, launcherSession } from "../support/session.mjs";

// Each status is held 2 s; timers may fire a hair early against the page's coarse clock.
const HELD_MS = 1950;

describe("start screen, launcher server up", () => {
  before(async () => {
    assert.ok(await launcherPortAccepts(), `nothing listens on 127.0.0.1:${LAUNCHER_PORT}; run.sh starts the reference server`);
  });

  test("checks the connection, then updates, then goes to sign-in with bootstrap on", async (t) => {
    const { page, shellUrl } = await launcherSession(t, [[installScreenLog]], { realStartHolds: true });
    await page.goto(shellUrl);

    try {
      await page.waitForFunction(
        () => location.pathname === "/login" && document.querySelector('[data-screen="login"]') !== null,
        null,
        { timeout: 12_000, polling: POLL_MS },
      );
    } catch {
      assert.fail(`no sign-in screen within 12 s; the page showed: ${JSON.stringify(await screenStates(page))}`);
    }

    const states = await screenStates(page);
    assert.deepEqual(states.slice(0, 2), [
      ["/", "start", "Проверка соединения"],
      ["/", "start", "Проверка обновлений"],
    ]);
    // Nothing is remembered in a fresh store: the form waits for input.
    assert.deepEqual(states.slice(2).map(([path, screen]) => [path, screen]), [["/login", "login"]]);
    assert.match(states[2][2], /Логин:.*Пароль:.*Войти/);
    assert.equal(await page.getAttribute('[data-screen="login"]', "data-bootstrap"), "true");

    const [connecting, updating, signIn] = await screenLog(page);
    assert.ok(updating.at - connecting.at >= HELD_MS, `"Проверка соединения" held only ${updating.at - connecting.at} ms`);
    // The update status is held, the check runs, and the last step is held again.
    assert.ok(signIn.at - updating.at >= 2 * HELD_MS, `sign-in came ${signIn.at - updating.at} ms after "Проверка обновлений"`);
  });
});
