// Sign-in against the reference server's sample players, with the persistent store in a folder of
// the test's own: a remembered account comes back by itself at the next start, a wrong password
// leaves the form usable.
import assert from "node:assert/strict";
import { before, describe, test } from "node:test";
import { LAUNCHER_PORT, launcherPortAccepts } from "../support/launcher_port.mjs";
import {
  SIGN_IN_MS,
  TO_SIGN_IN_MS,
  freshHome,
  openAtSignIn,
  setBox,
  signIn,
  storedLogins,
  storedValue,
  submitSignIn,
  uuidOf,
  waitForScreen,
} from "../support/screens.mjs";
import { installScreenLog, screenStates } from "../support/screen_log.js";
import { launcherSession } from "../support/session.mjs";

describe("sign-in, launcher server up", () => {
  before(async () => {
    assert.ok(await launcherPortAccepts(), `nothing listens on 127.0.0.1:${LAUNCHER_PORT}; run.sh starts the reference server`);
  });

  test("a remembered account with automatic connection is resumed at the next start without typing", async (t) => {
    const home = await freshHome(t);
    const first = await launcherSession(t, [], { home });
    await first.page.goto(first.shellUrl);
    const historyLength = await first.page.evaluate(() => history.length);
    await waitForScreen(first.page, "login", TO_SIGN_IN_MS);
    await setBox(first.page, "Запомнить пароль", true);
    await setBox(first.page, "Автоматическое подключение", true);
    await signIn(first.page, "developer", "quillstone");

    // Every move replaced the history entry: there is no sign-in or start screen to go back to.
    assert.equal(await first.page.evaluate(() => history.length), historyLength);
    const [saved] = await storedValue(first.page, "persistent", "accounts");
    assert.deepEqual(await storedLogins(first.page), ["developer"]);
    assert.equal(saved.uuid, uuidOf("developer"));
    assert.equal(await storedValue(first.page, "persistent", "current_account"), uuidOf("developer"));
    assert.equal(await storedValue(first.page, "persistent", "last_pass"), "quillstone");
    assert.equal((await storedValue(first.page, "storage", "session_account")).username, "developer");
    await first.end();

    const second = await launcherSession(t, [[installScreenLog]], { home });
    await second.page.goto(second.shellUrl);
    await waitForScreen(second.page, "launcher", TO_SIGN_IN_MS + SIGN_IN_MS);

    const paths = [...new Set((await screenStates(second.page)).map(([path]) => path))];
    assert.deepEqual(paths, ["/", "/login", "/launcher"]);
    const profile = await storedValue(second.page, "storage", "session_account");
    assert.equal(profile.username, "developer");
    // The resume redeemed the saved refresh token and kept the new one in the same entry.
    const [resumed] = await storedValue(second.page, "persistent", "accounts");
    assert.equal(resumed.login, "developer");
    assert.equal(resumed.refresh, profile.refresh);
    assert.notEqual(resumed.refresh, saved.refresh);
  });

  test("a wrong password shows the server's text and empties the password field", async (t) => {
    const { page } = await openAtSignIn(t, await freshHome(t));
    await submitSignIn(page, "developer", "not-the-password");

    await page.getByRole("alert").getByText("Неверный логин или пароль").waitFor({ timeout: SIGN_IN_MS });
    assert.equal(await page.getByLabel("Пароль:", { exact: true }).inputValue(), "");
    assert.equal(await page.getByLabel("Логин:").inputValue(), "developer");
    assert.equal(await page.getByRole("progressbar").count(), 0, "the busy overlay stayed open");
    assert.equal(await page.evaluate(() => location.pathname), "/login");
    assert.equal(await storedValue(page, "persistent", "accounts"), null);
    // The window can still be closed: the title bar is not inert.
    await page.getByRole("button", { name: "Закрыть" }).click({ timeout: 2_000 });
  });
});
