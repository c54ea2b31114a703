// Steps through the sign-in, account and launcher screens as a player would, and looks at what they stored.
import { readFile, rm } from "node:fs/promises";
import { join } from "node:path";
import { makeHome, stopBridgesIn } from "./bridge_process.mjs";
import { POLL_MS, launcherSession } from "./session.mjs";

/** Waits until the page shows the screen `name` at its path. */
export async function waitForScreen(page, name, timeout = 10_000) {
  await page.waitForFunction(
    (screen) => location.pathname === `/${screen}` && document.querySelector(`[data-screen="${screen}"]`) !== null,
    name,
    // Polled every 100 ms: the default, a check at every animation frame, keeps Chromium painting
    // frames for as long as the wait lasts, which costs the whole test run processor time.
    { timeout, polling: POLL_MS },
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
  // Runs before the sessions' own hooks: a bridge still writing its store would refill the folder.
  t.after(async () => {
    await stopBridgesIn(home);
    await rm(home, { recursive: true, force: true });
  });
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

// The launcher screen.

/** The folder the native side resolves the configured (empty) default game folder to, below the bridge's home. */
export const defaultGameFolder = (home) => join(home, ".local", "share", "QuillstoneLauncher");

/** The XDG autostart entry that start with the system writes below the bridge's home. */
export const autostartEntry = (home) => join(home, ".config", "autostart", "QuillstoneLauncher.desktop");

/** Waits until the launcher screen shows `page` ("main", "lib", "settings"). */
export async function waitForPage(page, name, timeout = 10_000) {
  await page.locator(`[data-screen="launcher"][data-page-shown="${name}"] [data-page="${name}"]`).waitFor({ timeout });
}

/** Opens the library from the sidebar and waits for its cards (it reads the builds after it shows). */
export async function openLibrary(page) {
  await page.locator('[data-nav="lib"]').click();
  await waitForPage(page, "lib");
  await page.locator('[data-page="lib"] [data-build]').first().waitFor({ timeout: 10_000 });
  await page.getByRole("progressbar").waitFor({ state: "detached", timeout: 10_000 });
}

/** Presses "Играть" on the build's library card and waits for the main page showing it. */
export async function chooseBuild(page, buildId) {
  await page.locator(`[data-page="lib"] [data-build="${buildId}"]`).getByRole("button", { name: "Играть" }).click();
  await page.locator(`[data-page="main"][data-build="${buildId}"]`).waitFor({ timeout: 10_000 });
}

/**
 * Presses "Настройки" on the main page, which must show `buildId`, and waits until the settings
 * page shows the build's record and the shell's answer on start with the system.
 */
export async function openSettings(page, buildId) {
  const autostartAnswered = answerOf(page, "shell:autostart_is_enabled");
  await page.locator(`[data-page="main"][data-build="${buildId}"]`).getByRole("button", { name: "Настройки" }).click();
  await page.locator(`[data-page="settings"][data-build="${buildId}"][data-loaded="true"]`).waitFor({ timeout: 10_000 });
  await page.getByRole("progressbar").waitFor({ state: "detached", timeout: 10_000 });
  await autostartAnswered;
}

/** A native command's answer, called through the page's bridge. */
export const invokeCommand = (page, command, args = {}) =>
  page.evaluate(([name, values]) => window.__quillstone.invoke(name, values), [command, args]);

/** The build's entry of "installed_clients", if any. */
export const installedClient = async (page, buildId) =>
  ((await storedValue(page, "persistent", "installed_clients")) ?? []).find((entry) => entry.id === buildId);

/** The native command names the page invokes from now on, in order (a live list). */
export function recordInvokes(page) {
  const commands = [];
  page.on("request", (request) => {
    if (request.method() === "POST" && new URL(request.url()).pathname === "/invoke") commands.push(request.postDataJSON().command);
  });
  return commands;
}

/** Resolves once the page's call of `command` has been answered. */
export const answerOf = (page, command) =>
  page.waitForResponse(
    (response) => new URL(response.url()).pathname === "/invoke" && response.request().postDataJSON()?.command === command,
    { timeout: 10_000 },
  );
