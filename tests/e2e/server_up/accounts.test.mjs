// The account screen against the reference server's two sample players: a second account is
// added, the two are switched between, one is removed.
import assert from "node:assert/strict";
import { before, describe, test } from "node:test";
import { LAUNCHER_PORT, launcherPortAccepts } from "../support/launcher_port.mjs";
import {
  SIGN_IN_MS,
  freshHome,
  moveTo,
  openAtSignIn,
  setBox,
  signIn,
  storedLogins,
  storedValue,
  uuidOf,
  waitForScreen,
} from "../support/screens.mjs";
import { eventually } from "../support/session.mjs";

const entries = (page) => page.getByRole("option").allInnerTexts();
// The screen reads the stored list after it is shown: wait for the expected list, then compare.
async function expectEntries(page, expected) {
  let shown;
  const same = async () => {
    shown = await entries(page);
    return JSON.stringify(shown) === JSON.stringify(expected);
  };
  await eventually(same, `the account list ${JSON.stringify(expected)}`).catch(() => assert.deepEqual(shown, expected));
}

// Background, border and text colour of a button.
const look = (page, name) =>
  page.getByRole("button", { name }).evaluate((button) => {
    const style = getComputedStyle(button);
    return [style.backgroundColor, style.borderTopColor, style.color];
  });
const DISABLED = ["rgb(52, 52, 52)", "rgb(52, 52, 52)", "rgb(167, 167, 167)"];
const SECONDARY = ["rgb(30, 30, 30)", "rgb(167, 167, 167)", "rgb(255, 255, 255)"];
const DANGER = ["rgb(64, 32, 32)", "rgb(255, 41, 41)", "rgb(255, 41, 41)"];
const PRIMARY = ["rgb(241, 137, 69)", "rgb(241, 137, 69)", "rgb(30, 30, 30)"];

describe("account switching, launcher server up", () => {
  before(async () => {
    assert.ok(await launcherPortAccepts(), `nothing listens on 127.0.0.1:${LAUNCHER_PORT}; run.sh starts the reference server`);
  });

  test("a second account is added, the two are switched between, and one is removed", async (t) => {
    const { page } = await openAtSignIn(t, await freshHome(t));
    await setBox(page, "Запомнить пароль", true);
    await setBox(page, "Автоматическое подключение", true);
    await signIn(page, "developer", "quillstone");

    // The launcher screen's profile menu will lead here; it is not built yet.
    await moveTo(page, "/change");
    await waitForScreen(page, "change");
    await expectEntries(page, ["developer\nТекущий аккаунт"]);
    // Nothing to choose yet: the two buttons that act on a choice are disabled.
    for (const [name, expected] of [
      ["Удалить аккаунт", DISABLED],
      ["Добавить аккаунт", SECONDARY],
      ["Отмена", SECONDARY],
      ["Сменить аккаунт", DISABLED],
    ]) {
      assert.deepEqual(await look(page, name), expected, name);
    }
    await page.getByRole("button", { name: "Добавить аккаунт" }).click();
    await waitForScreen(page, "login");
    assert.equal(await page.locator('[data-screen="login"]').getAttribute("data-bootstrap"), "false");
    await signIn(page, "visitor", "visitor-pass");
    assert.deepEqual(await storedLogins(page), ["developer", "visitor"]);
    assert.equal(await storedValue(page, "persistent", "current_account"), uuidOf("visitor"));

    await moveTo(page, "/change");
    await waitForScreen(page, "change");
    await expectEntries(page, ["developer", "visitor\nТекущий аккаунт"]);
    await page.getByRole("option").filter({ hasText: "developer" }).click();
    await expectEntries(page, ["developer\nВыбранный аккаунт", "visitor\nТекущий аккаунт"]);
    assert.deepEqual(await look(page, "Удалить аккаунт"), DANGER);
    assert.deepEqual(await look(page, "Сменить аккаунт"), PRIMARY);
    const opacity = () => page.getByRole("button", { name: "Сменить аккаунт" }).evaluate((button) => getComputedStyle(button).opacity);
    assert.equal(await opacity(), "1");
    await page.getByRole("button", { name: "Сменить аккаунт" }).hover();
    await eventually(async () => (await opacity()) === "0.65", "the button under the pointer at 65 % opacity");
    await page.getByRole("button", { name: "Сменить аккаунт" }).click();
    // Automatic connection is on: sign-in resumes the chosen account by itself.
    await waitForScreen(page, "launcher", SIGN_IN_MS);
    assert.equal((await storedValue(page, "storage", "session_account")).username, "developer");
    assert.equal(await storedValue(page, "persistent", "current_account"), uuidOf("developer"));

    await moveTo(page, "/change");
    await waitForScreen(page, "change");
    await page.getByRole("option").filter({ hasText: "visitor" }).click();
    await page.getByRole("button", { name: "Удалить аккаунт" }).click();
    await eventually(async () => (await entries(page)).length === 1, "the list without the removed account");
    await expectEntries(page, ["developer\nТекущий аккаунт"]);
    assert.deepEqual(await storedLogins(page), ["developer"]);
    assert.ok(await page.getByRole("button", { name: "Удалить аккаунт" }).isDisabled());
  });
});
