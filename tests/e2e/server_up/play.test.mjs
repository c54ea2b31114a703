// The whole journey of a new player against the reference server, the game server stand-ins and
// the starter stand-in that the development builds carry: sign in, install a build through the
// install dialog, watch the download, play with the console open, copy its lines, play again after
// a damaged file, and pause a download with the play button.
import assert from "node:assert/strict";
import { open, stat, truncate } from "node:fs/promises";
import { join } from "node:path";
import { before, describe, test } from "node:test";
import { clipboardText } from "../support/bridge_process.mjs";
import { LAUNCHER_PORT, launcherPortAccepts } from "../support/launcher_port.mjs";
import { freshHome, installedClient, openAtSignIn, openSettings, recordInvokes, signIn, storedValue, waitForPage } from "../support/screens.mjs";
import { eventually } from "../support/session.mjs";

const BUILD = "classic";
// Slow enough that a few progress events arrive while the build's largest file comes in.
const SPEED_LIMIT_KB = 2048;
const STARTER = ["bin", "quillstone-run"];

const playButton = (page) => page.locator(`[data-page="main"][data-build="${BUILD}"] [data-play-button]`);
const buttonState = (page) => playButton(page).getAttribute("data-state");
const waitForState = (page, state, ms = 15_000) =>
  eventually(async () => (await buttonState(page)) === state, `the play button in state ${state}`, ms);
const consoleLines = (page) => page.locator("[data-game-console] [data-console-line]").allTextContents();

// What the starter stand-in wrote when it received a launch, or null before the first.
// Read through one handle: the starter replaces the file by a rename, and a read and a stat of the
// path could otherwise meet two different files.
async function receivedLaunch(gameDir, javaDir) {
  let file;
  try {
    file = await open(join(gameDir, javaDir, ...STARTER.slice(0, -1), "last-launch.json"));
    const at = (await file.stat()).mtimeMs;
    return { document: JSON.parse(await file.readFile("utf8")), at };
  } catch {
    return null;
  } finally {
    await file?.close();
  }
}

// The invokes of `command` with their arguments, from now on.
function recordArgs(page, command) {
  const calls = [];
  page.on("request", (request) => {
    if (request.method() !== "POST" || new URL(request.url()).pathname !== "/invoke") return;
    const body = request.postDataJSON();
    if (body.command === command) calls.push(body.args);
  });
  return calls;
}

describe("playing a build, launcher server up", () => {
  before(async () => {
    assert.ok(await launcherPortAccepts(), `nothing listens on 127.0.0.1:${LAUNCHER_PORT}; run.sh starts the reference server`);
  });

  test("a new player installs a build, watches it download, plays with the console, and plays again after a damaged file", async (t) => {
    const home = await freshHome(t);
    const { page, bridge } = await openAtSignIn(t, home);
    await signIn(page, "developer", "quillstone");
    await waitForPage(page, "main");
    await page.locator(`[data-page="main"][data-build="${BUILD}"]`).waitFor({ timeout: 10_000 });

    // The player turns the console on and limits the speed, then comes back to the main page.
    await openSettings(page, BUILD);
    await page.getByText("Запуск в дебаг режиме", { exact: true }).click();
    await page.locator("[data-speed-field]").fill(String(SPEED_LIMIT_KB));
    await page.locator("[data-speed-field]").blur();
    await eventually(async () => {
      const settings = (await installedClient(page, BUILD))?.settings;
      return settings?.debug === true && settings.network.range_kb === SPEED_LIMIT_KB;
    }, "debug on and the speed limit stored");
    await page.locator('[data-nav="main"]').click();
    await waitForPage(page, "main");

    // Nothing is installed: the button offers the install once a game server is chosen.
    await waitForState(page, "INSTALL");
    const panel = page.locator("[data-server-panel]");
    await eventually(async () => (await panel.getAttribute("data-selected-server")) !== "", "a game server chosen by default");
    const server = await panel.getAttribute("data-selected-server");
    assert.match(server, /^127\.0\.0\.1:4782[1-3]$/);

    const outputs = await storedValue(page, "session", "outputs");
    const build = outputs.find((entry) => entry.id === BUILD);
    const settings = (await installedClient(page, BUILD)).settings;
    const required = build.files.reduce((sum, file) => sum + file.size, 0);

    // The press opens the install dialog with the sizes; nothing is fetched yet.
    const updates = recordArgs(page, "client_update");
    await playButton(page).click();
    const dialog = page.locator("[data-install-dialog]");
    await dialog.waitFor({ timeout: 15_000 });
    assert.equal(await buttonState(page), "INSTALL");
    const sizes = await dialog.locator("[data-install-sizes]").textContent();
    assert.match(sizes, new RegExp(`^Требуемый размер: ${(required / 1024 ** 3).toFixed(2)} Gb / Доступно: \\d+\\.\\d\\d Gb$`));
    assert.equal(await dialog.locator("[data-install-path]").inputValue(), settings.game_dir);
    assert.equal(updates.length, 0);

    // "Установить" downloads every file with the progress column moving, then starts the game.
    await dialog.getByRole("button", { name: "Установить" }).click();
    await waitForState(page, "UPDATE");
    const progress = page.locator("[data-progress]");
    await eventually(async () => {
      const text = await progress.locator("[data-progress-percent]").textContent();
      return /^\d+%$/.test(text) && text;
    }, "a progress event during the install", 30_000);
    assert.match(await progress.locator("[data-progress-remaining]").textContent(), /^Загрузка: Осталось ~ \d+\.\d\d Мин\.$/);
    assert.match(await progress.locator("[data-progress-speed]").textContent(), /^\d+\.\d\d Mb\/s$/);
    assert.match(await progress.locator("[data-progress-amount]").textContent(), /^\d+\.\d\d Mb \/ \d+\.\d\d Mb$/);
    // The bar and the percentage at one moment (the download moves on between two reads).
    const shown = await progress.evaluate((column) => ({
      percent: column.querySelector("[data-progress-percent]").textContent,
      bar: column.querySelector("[data-progress-bar]").getAttribute("data-value"),
    }));
    assert.match(shown.percent, /^\d+%$/);
    assert.equal(shown.bar, String(parseInt(shown.percent, 10)));
    assert.equal(updates.length, 1);
    assert.equal(updates[0].files.length, build.files.length);

    // The game starts by itself: the console opens with the two launch lines, then the game's.
    await waitForState(page, "LAUNCHED", 60_000);
    const gameConsole = page.locator("[data-game-console]");
    await gameConsole.waitFor({ timeout: 10_000 });
    await eventually(async () => (await consoleLines(page)).length >= 5, "the game's lines in the console", 15_000);
    const lines = await consoleLines(page);
    // The game's line in CR LF comes without its end, the empty one as itself, the one that is
    // not UTF-8 not at all.
    assert.deepEqual(lines.slice(0, 4), [
      `Selected server: ${server}`,
      "Selected user: developer",
      "Quillstone starter: launch document received",
      "",
    ]);
    assert.match(lines[4], /^Quillstone starter: the game runs for [\d.]+ s$/);
    assert.equal(lines.length, 5);
    assert.equal(await progress.locator("[data-progress-percent]").textContent(), "");

    await gameConsole.getByRole("button", { name: "Скопировать" }).click();
    await eventually(async () => (await clipboardText(bridge)) !== null, "the console's lines on the clipboard");
    assert.equal(await clipboardText(bridge), (await consoleLines(page)).join("\n"));

    // What the starter received: the document of this launch, without the player's tokens.
    const first = await eventually(() => receivedLaunch(settings.game_dir, build.java_dir), "the starter's record of the launch", 10_000);
    assert.deepEqual(Object.keys(first.document).sort(), ["client", "grant", "profile", "selected_server_and_port", "settings"]);
    assert.equal(first.document.selected_server_and_port, server);
    assert.equal(first.document.client.id, BUILD);
    assert.deepEqual(first.document.settings, (await installedClient(page, BUILD)).settings);
    assert.equal(first.document.profile.username, "developer");
    assert.equal(first.document.profile.token, "");
    assert.equal(first.document.profile.refresh, "");
    assert.match(first.document.grant, /^[A-Za-z0-9+/]+={0,2}$/);

    // The game ends: the button comes back; the console stays until "Закрыть".
    await waitForState(page, "PLAY", 30_000);
    assert.equal(await gameConsole.isVisible(), true);
    await page.keyboard.press("Escape");
    assert.equal(await gameConsole.isVisible(), true);
    await gameConsole.getByRole("button", { name: "Закрыть" }).click();
    await gameConsole.waitFor({ state: "detached" });

    // A damaged file: the next press fetches only that one and starts the game again.
    const damaged = build.files.find((file) => file.name === "options.txt");
    assert.ok(damaged, "the build has client/options.txt");
    const damagedPath = join(settings.game_dir, "client", "options.txt");
    await truncate(damagedPath, 1);
    await playButton(page).click();
    await waitForState(page, "LAUNCHED", 60_000);
    assert.equal(updates.length, 2);
    assert.equal(updates[1].files.length, 1);
    assert.equal((await stat(damagedPath)).size, damaged.size);
    const second = await eventually(async () => {
      const launch = await receivedLaunch(settings.game_dir, build.java_dir);
      return launch && launch.at > first.at && launch;
    }, "the starter's record of the second launch", 15_000);
    assert.notEqual(second.document.grant, first.document.grant, "every launch has a session of its own");
    await waitForState(page, "PLAY", 30_000);
  });

  test("pressing the button during a download pauses it and the game does not start", async (t) => {
    const home = await freshHome(t);
    const { page } = await openAtSignIn(t, home);
    await signIn(page, "developer", "quillstone");
    await page.locator(`[data-page="main"][data-build="${BUILD}"]`).waitFor({ timeout: 10_000 });
    await openSettings(page, BUILD);
    await page.locator("[data-speed-field]").fill("512");
    await page.locator("[data-speed-field]").blur();
    await eventually(async () => (await installedClient(page, BUILD))?.settings.network.range_kb === 512, "the speed limit stored");
    await page.locator('[data-nav="main"]').click();
    await waitForState(page, "INSTALL");
    await eventually(async () => (await page.locator("[data-server-panel]").getAttribute("data-selected-server")) !== "", "a server chosen");

    const commands = recordInvokes(page);
    await playButton(page).click();
    await page.locator("[data-install-dialog]").getByRole("button", { name: "Установить" }).click();
    await eventually(async () => /^\d+%$/.test(await page.locator("[data-progress-percent]").textContent()), "the download under way", 30_000);
    await playButton(page).click();
    await waitForState(page, "PLAY");
    assert.ok(commands.includes("pause_download"));
    // The pause ends the download with a last event that empties the column.
    await eventually(async () => (await page.locator("[data-progress-percent]").textContent()) === "", "the progress column emptied", 10_000);
    assert.equal(commands.includes("start_game"), false);
  });
});
