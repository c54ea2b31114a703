// Steps through the sign-in and account screens as a player would, and looks at what they stored.
import { readFile, rm } from "node:fs/promises";
import { makeHome } from "./bridge_process.mjs";
import { launcherSession } from "./session.mjs";

/** Waits until the page shows the screen `name` at its path. */
export async function waitForScreen(page, name, timeout = 10_000) {
  await page.waitForFunction(
    (screen) => location.pathname === `/${screen}` && document.querySelector(`[data-screen="${screen}"]`) !== null,
    name,
    { timeout },
  );
}

/** Ticks or clears a box of the sign-in screen by its label, as a press on the label does. */
export async function setBox(page, label, checked) {
  await page.locator('[data-screen="login"][data-filled="true"]').waitFor({ timeout: 10_000 });
  const box = page.getByRole("checkbox", { name: label });
  if ((await box.isChecked()) !== checked) await page.getByText(label, { exact: true }).click();
  if ((await box.isChecked()) !== checked) throw new Error(`the box "${label}" did not change`);
}

/** Fills the sign-in form and presses "Войти". */
export async function submitSignIn(page, login, password) {
  // The screen puts the stored login and password on the form after it shows; typing before that
  // would race it.
  await page.locator('[data-screen="login"][data-filled="true"]').waitFor({ timeout: 10_000 });
  await page.getByLabel("Логин:").fill(login);
  await page.getByLabel("Пароль:", { exact: true }).fill(password);
  await page.getByRole("button", { name: "Войти" }).click();
}

/**
 * Moves the page to `path` the way the launcher screen's profile menu will, through the router
 * and without reloading (a reload always starts again at "/").
 */
export async function moveTo(page, path) {
  await page.evaluate((target) => {
    history.replaceState({ usr: null, key: "e2e", idx: 0 }, "", target);
    dispatchEvent(new PopStateEvent("popstate", { state: history.state }));
  }, path);
}

/** A value of the persistent store ("manager") or the session store ("storage"), through the page's bridge. */
export function storedValue(page, store, name) {
  return page.evaluate(([command, valueName]) => window.__quillstone.invoke(command, { name: valueName }), [
    store === "persistent" ? "get_manager_value" : "get_storage_value",
    name,
  ]);
}

// The start sequence holds three statuses of 2 s each before sign-in shows; the machine may be busy.
export const TO_SIGN_IN_MS = 15_000;
export const SIGN_IN_MS = 15_000;

const players = JSON.parse(await readFile(new URL("../../../server/data/users.json", import.meta.url), "utf8")).users;

/** The uuid of one of the reference server's sample players. */
export const uuidOf = (login) => players.find((player) => player.login === login).uuid;

/** A home folder (so a persistent store) for this test only. */
export async function freshHome(t) {
  const home = await makeHome();
  t.after(() => rm(home, { recursive: true, force: true }));
  return home;
}

/** Starts the launcher with its store in `home` and waits for the sign-in screen. */
export async function openAtSignIn(t, home, initScripts = []) {
  const session = await launcherSession(t, initScripts, { home });
  await session.page.goto(session.shellUrl);
  await waitForScreen(session.page, "login", TO_SIGN_IN_MS);
  return session;
}

/** Signs in by the form and waits for the launcher screen. */
export async function signIn(page, login, password) {
  await submitSignIn(page, login, password);
  try {
    await waitForScreen(page, "launcher", SIGN_IN_MS);
  } catch (error) {
    // Say what the page shows instead: a banner's text, the path, the login left in the field.
    const shown = await page.evaluate(() => ({
      path: location.pathname,
      alert: document.querySelector('[role="alert"]')?.textContent ?? null,
      login: document.querySelector("#sign-in-login")?.value ?? null,
    }));
    throw new Error(`signing in as ${login} did not reach the launcher screen: ${JSON.stringify(shown)}`, { cause: error });
  }
}

/** The logins of the remembered accounts, in stored order. */
export const storedLogins = async (page) => (await storedValue(page, "persistent", "accounts")).map((account) => account.login);
