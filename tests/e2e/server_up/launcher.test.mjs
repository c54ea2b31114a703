// The launcher screen against the reference server's builds, with the store, the game folders and
// the autostart entry in the test's own home: the library's choice, a build's settings from their
// first opening through a reload to a reset, the moves on the disk, sign-out, and a player without
// the library.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { mkdir, readFile, realpath, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { before, describe, test } from "node:test";
import { isDeepStrictEqual } from "node:util";
import { bridgePath, setPickedFolder } from "../support/bridge_process.mjs";
import { LAUNCHER_PORT, launcherPortAccepts } from "../support/launcher_port.mjs";
import {
  SIGN_IN_MS,
  TO_SIGN_IN_MS,
  answerOf,
  autostartEntry,
  chooseBuild,
  defaultGameFolder,
  freshHome,
  installedClient,
  invokeCommand,
  openAtSignIn,
  openLibrary,
  openSettings,
  recordInvokes,
  setBox,
  signIn,
  storedLogins,
  storedValue,
  waitForPage,
  waitForScreen,
} from "../support/screens.mjs";
import { eventually } from "../support/session.mjs";

const AUTOSTART = "Запускать лаунчер вместе с компьютером";

// Every change is stored at once but not awaited by anything the page shows: poll for the record.
async function expectSettings(page, buildId, expected) {
  let stored;
  const same = async () => {
    stored = (await installedClient(page, buildId))?.settings;
    return isDeepStrictEqual(stored, expected);
  };
  await eventually(same, `the settings of ${buildId} stored as ${JSON.stringify(expected)}`).catch(() => assert.deepEqual(stored, expected));
}

// What the settings page shows: memory (field and bar), speed, the three boxes, the game folder.
const shownSettings = async (page) => ({
  ram: await page.locator("[data-memory-field]").inputValue(),
  bar: await page.locator("[data-memory-bar]").getAttribute("aria-valuenow"),
  speed: await page.locator("[data-speed-field]").inputValue(),
  debug: await page.getByRole("checkbox", { name: "Запуск в дебаг режиме" }).isChecked(),
  autoUpdate: await page.getByRole("checkbox", { name: "Автоматическое обновление" }).isChecked(),
  gameDir: await page.locator("[data-game-dir]").inputValue(),
});

// The box follows the shell, which the page asks after the record shows.
const autostartShown = (page, ticked) =>
  eventually(async () => (await page.getByRole("checkbox", { name: AUTOSTART }).isChecked()) === ticked, `the box "${AUTOSTART}" ${ticked ? "ticked" : "clear"}`);

describe("launcher screen, launcher server up", () => {
  before(async () => {
    assert.ok(await launcherPortAccepts(), `nothing listens on 127.0.0.1:${LAUNCHER_PORT}; run.sh starts the reference server`);
  });

  test("a build chosen in the library gets its settings on first opening; changes outlive a reload, a reset brings back the defaults", async (t) => {
    const home = await freshHome(t);
    const { page } = await openAtSignIn(t, home);
    await setBox(page, "Запомнить пароль", true);
    await setBox(page, "Автоматическое подключение", true);
    await signIn(page, "developer", "quillstone");
    // Signing in selected the build the server marks main.
    await waitForPage(page, "main");
    await page.locator('[data-page="main"][data-build="classic"]').waitFor({ timeout: 10_000 });

    await openLibrary(page);
    const cards = await page
      .locator('[data-page="lib"] [data-build]')
      .evaluateAll((list) => list.map((card) => [card.dataset.build, card.dataset.state, card.querySelector("button").textContent, card.querySelector("button").disabled]));
    assert.deepEqual(
      Object.fromEntries(cards.map(([id, ...rest]) => [id, rest])),
      { classic: ["selected", "Играть", true], frontier: ["available", "Играть", false], archive: ["offline", "Недоступно", true] },
    );
    await chooseBuild(page, "frontier");
    assert.equal(await storedValue(page, "persistent", "selected_client"), "frontier");
    assert.equal(await storedValue(page, "persistent", "last_page"), "main");

    await openSettings(page, "frontier");
    const defaults = await invokeCommand(page, "get_default_settings");
    const ram = await invokeCommand(page, "get_recommended_ram");
    // The configured default folder is empty; the native side puts it below the user's data folder.
    assert.equal(defaults.game_dir, defaultGameFolder(home));
    const gameDir = `${defaultGameFolder(home)}/QuillstoneFrontier/frontier`;
    const first = { game_dir: gameDir, ram, debug: defaults.debug, network: defaults.network };
    // The main page made the selected build's record on its way; this is the frontier's first.
    assert.deepEqual(await installedClient(page, "frontier"), { id: "frontier", build: 37, dir: gameDir, settings: first });
    const firstShown = {
      ram: String(ram),
      bar: String(ram),
      speed: String(defaults.network.range_kb),
      debug: defaults.debug,
      autoUpdate: defaults.network.auto_update,
      gameDir,
    };
    assert.deepEqual(await shownSettings(page), firstShown);

    await page.locator("[data-memory-field]").fill("20000");
    await page.locator("[data-speed-field]").fill("100000");
    await page.getByText("Запуск в дебаг режиме", { exact: true }).click();
    const edited = { ...first, ram: 16384, debug: !first.debug, network: { ...first.network, range_kb: 100000 } };
    const editedShown = { ...firstShown, ram: "16384", bar: "16384", speed: "100000", debug: edited.debug };
    assert.deepEqual(await shownSettings(page), editedShown);
    await expectSettings(page, "frontier", edited);

    const entry = autostartEntry(home);
    await autostartShown(page, false);
    assert.equal(existsSync(entry), false);
    await page.getByText(AUTOSTART, { exact: true }).click();
    await eventually(() => existsSync(entry), `the autostart entry ${entry}`);
    await autostartShown(page, true);
    // It starts this very program.
    assert.ok((await readFile(entry, "utf8")).includes(`\nExec="${await realpath(bridgePath())}"\n`), await readFile(entry, "utf8"));

    // A reload starts again at "/", and the start sequence resumes the session by itself.
    await page.reload();
    await waitForScreen(page, "launcher", TO_SIGN_IN_MS + SIGN_IN_MS);
    // The resumed sign-in selected the main build again.
    await page.locator('[data-page="main"][data-build="classic"]').waitFor({ timeout: 10_000 });
    await openLibrary(page);
    await chooseBuild(page, "frontier");
    await openSettings(page, "frontier");
    assert.deepEqual(await shownSettings(page), editedShown);
    await autostartShown(page, true);
    assert.deepEqual(await installedClient(page, "frontier"), { id: "frontier", build: 37, dir: gameDir, settings: edited });

    // The box asks the shell and flips what it says.
    await page.getByText(AUTOSTART, { exact: true }).click();
    await eventually(() => !existsSync(entry), "the autostart entry removed");
    await autostartShown(page, false);
    await page.getByText(AUTOSTART, { exact: true }).click();
    await eventually(() => existsSync(entry), "the autostart entry written again");
    await autostartShown(page, true);

    await page.getByRole("button", { name: "Сбросить настройки" }).click();
    await expectSettings(page, "frontier", first);
    assert.deepEqual(await shownSettings(page), firstShown);
    await autostartShown(page, false);
    assert.equal(existsSync(entry), false);
  });

  test("Сменить папку moves the game into the picked folder, a cancel changes nothing, and Удалить игру removes it", async (t) => {
    const home = await freshHome(t);
    const { page, bridge } = await openAtSignIn(t, home);
    await signIn(page, "developer", "quillstone");
    await waitForPage(page, "main");
    await openSettings(page, "classic");
    const gameDirField = page.locator("[data-game-dir]");
    const oldDir = `${defaultGameFolder(home)}/QuillstoneClassic/classic`;
    assert.equal(await gameDirField.inputValue(), oldDir);
    const files = { "client/logs/latest.log": "первая строка\n", "options.txt": "lang:ru_ru\n", "mods/empty.jar": "" };
    for (const [name, text] of Object.entries(files)) {
      await mkdir(dirname(join(oldDir, name)), { recursive: true });
      await writeFile(join(oldDir, name), text);
    }
    const invoked = recordInvokes(page);
    const change = page.getByRole("button", { name: "Сменить папку" });
    const overlayGone = () => page.getByRole("progressbar").waitFor({ state: "detached", timeout: 10_000 });

    await setPickedFolder(bridge, null);
    const cancelled = answerOf(page, "shell:pick_folder");
    await change.click();
    await cancelled;
    await overlayGone();
    assert.deepEqual(invoked, ["shell:pick_folder"], "a cancelled pick stores and moves nothing");
    assert.equal(await gameDirField.inputValue(), oldDir);
    assert.equal((await installedClient(page, "classic")).dir, oldDir);
    assert.equal(await readFile(join(oldDir, "options.txt"), "utf8"), files["options.txt"]);

    // A name outside ASCII, picked with a trailing separator: no second one before the build's id.
    const picked = join(home, "Игры");
    await mkdir(picked);
    await setPickedFolder(bridge, `${picked}/`);
    const newDir = `${picked}/classic`;
    const moved = answerOf(page, "move_from_to");
    await change.click();
    await moved;
    await overlayGone();
    assert.equal(await gameDirField.inputValue(), newDir);
    const entry = await installedClient(page, "classic");
    assert.deepEqual([entry.dir, entry.settings.game_dir], [newDir, newDir]);
    for (const [name, text] of Object.entries(files)) assert.equal(await readFile(join(newDir, name), "utf8"), text, name);
    assert.equal(existsSync(oldDir), false, "the old game folder is still there");

    // It asks first: "Отмена" keeps the game, "Удалить" deletes it.
    const confirm = page.locator("[data-confirm-delete]");
    await page.getByRole("button", { name: "Удалить игру" }).click();
    await confirm.getByRole("button", { name: "Отмена", exact: true }).click();
    await confirm.waitFor({ state: "detached" });
    assert.ok(existsSync(newDir), "a cancelled delete removed the game folder");
    const deleted = answerOf(page, "recursive_delete");
    await page.getByRole("button", { name: "Удалить игру" }).click();
    assert.match(await confirm.textContent(), new RegExp(`Папка «${newDir.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}» будет удалена`));
    await confirm.getByRole("button", { name: "Удалить", exact: true }).click();
    await deleted;
    await overlayGone();
    assert.equal(existsSync(newDir), false, "the game folder is still there");
    assert.ok(existsSync(picked), "only the build's own folder goes");
    // The entry stays: the main page will find nothing installed there.
    assert.equal((await installedClient(page, "classic")).dir, newDir);
  });

  test("signing out forgets the account; a player without library access gets the main page and an inert Библиотека", async (t) => {
    const { page } = await openAtSignIn(t, await freshHome(t));
    await setBox(page, "Запомнить пароль", true);
    await signIn(page, "developer", "quillstone");
    await waitForPage(page, "main");
    await openLibrary(page);
    await eventually(async () => (await storedValue(page, "persistent", "last_page")) === "lib", 'the page "lib" stored');
    assert.deepEqual(await storedLogins(page), ["developer"]);

    await page.locator('[data-nav="profile"]').click();
    await page.locator("[data-profile-menu]").getByRole("menuitem", { name: "Выйти из учетной записи" }).click();
    await waitForScreen(page, "login");
    assert.equal(await page.locator('[data-screen="login"]').getAttribute("data-bootstrap"), "false");
    assert.deepEqual(await storedValue(page, "persistent", "accounts"), []);
    assert.equal(await storedValue(page, "persistent", "current_account"), "");
    await page.locator('[data-screen="login"][data-filled="true"]').waitFor({ timeout: 10_000 });
    assert.equal(await page.getByLabel("Логин:").inputValue(), "");

    await signIn(page, "visitor", "visitor-pass");
    // The stored library falls back to the main page for this player, and that is stored.
    await waitForPage(page, "main");
    await eventually(async () => (await storedValue(page, "persistent", "last_page")) === "main", 'the page "main" stored');
    const library = page.locator('[data-nav="lib"]');
    assert.ok(await library.isDisabled());
    assert.equal(await library.evaluate((item) => getComputedStyle(item).opacity), "0.5");
    await library.click({ force: true });
    assert.equal(await page.locator('[data-screen="launcher"]').getAttribute("data-page-shown"), "main");
    assert.equal(await library.getAttribute("aria-current"), null);
    assert.equal(await storedValue(page, "persistent", "last_page"), "main");
  });
});
