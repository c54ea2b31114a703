// Closing the window while the play flow works: the title bar answers above the busy layer, the
// flow stops (nothing follows the check), and a running download is paused before the window
// closes, so no unfinished file stays in the game folder.
import assert from "node:assert/strict";
import { readdir } from "node:fs/promises";
import { join } from "node:path";
import { before, describe, test } from "node:test";
import { LAUNCHER_PORT, launcherPortAccepts } from "../support/launcher_port.mjs";
import { freshHome, installedClient, openAtSignIn, openSettings, recordInvokes, signIn } from "../support/screens.mjs";
import { eventually } from "../support/session.mjs";

const BUILD = "classic";
const playButton = (page) => page.locator(`[data-page="main"][data-build="${BUILD}"] [data-play-button]`);
const waitForState = (page, state, ms = 15_000) =>
  eventually(async () => (await playButton(page).getAttribute("data-state")) === state, `the play button in state ${state}`, ms);

async function mainPageReady(page) {
  await page.locator(`[data-page="main"][data-build="${BUILD}"]`).waitFor({ timeout: 10_000 });
  await waitForState(page, "INSTALL");
  await eventually(async () => (await page.locator("[data-server-panel]").getAttribute("data-selected-server")) !== "", "a game server chosen");
}

// Every file below `folder` whose name marks a download on its way in.
async function unfinishedFiles(folder) {
  try {
    const entries = await readdir(folder, { recursive: true });
    return entries.filter((name) => name.endsWith(".part")).map((name) => join(folder, name));
  } catch (error) {
    if (error.code === "ENOENT") return [];
    throw error;
  }
}

describe("closing the window during the play flow, launcher server up", () => {
  before(async () => {
    assert.ok(await launcherPortAccepts(), `nothing listens on 127.0.0.1:${LAUNCHER_PORT}; run.sh starts the reference server`);
  });

  test("closing during the check: the title bar answers above the busy layer and nothing follows the check", async (t) => {
    const home = await freshHome(t);
    const { page } = await openAtSignIn(t, home);
    await signIn(page, "developer", "quillstone");
    await mainPageReady(page);

    // The full check is held until the close has been pressed.
    let checkReached;
    const reached = new Promise((resolve) => (checkReached = resolve));
    let releaseCheck;
    const released = new Promise((resolve) => (releaseCheck = resolve));
    await page.route("**/invoke", async (route) => {
      const body = route.request().postDataJSON();
      if (body?.command === "check_client_updates" && body.args?.fastest === false) {
        checkReached();
        await released;
      }
      await route.continue();
    });

    const commands = recordInvokes(page);
    await playButton(page).click();
    await reached;
    await page.getByRole("progressbar").waitFor({ timeout: 5_000 });
    await page.getByRole("button", { name: "Закрыть", exact: true }).click({ timeout: 5_000 });
    releaseCheck();
    await eventually(async () => commands.includes("shell:close"), "the window's close", 10_000);
    const afterCheck = commands.slice(commands.indexOf("check_client_updates") + 1);
    // The close pauses what runs (nothing was downloading yet) and closes; nothing else follows.
    assert.deepEqual(afterCheck.filter((name) => !name.endsWith("_value")), ["pause_download", "shell:close"]);
    assert.equal(await page.locator("[data-install-dialog]").count(), 0, "the stopped flow opened the install dialog");
  });

  test("closing during a download pauses it first and leaves no unfinished file", async (t) => {
    const home = await freshHome(t);
    const { page } = await openAtSignIn(t, home);
    await signIn(page, "developer", "quillstone");
    await page.locator(`[data-page="main"][data-build="${BUILD}"]`).waitFor({ timeout: 10_000 });
    await openSettings(page, BUILD);
    await page.locator("[data-speed-field]").fill("512");
    await page.locator("[data-speed-field]").blur();
    await eventually(async () => (await installedClient(page, BUILD))?.settings.network.range_kb === 512, "the speed limit stored");
    await page.locator('[data-nav="main"]').click();
    await mainPageReady(page);
    const gameDir = (await installedClient(page, BUILD)).settings.game_dir;

    const commands = recordInvokes(page);
    await playButton(page).click();
    await page.locator("[data-install-dialog]").getByRole("button", { name: "Установить" }).click();
    await eventually(async () => /^\d+%$/.test(await page.locator("[data-progress-percent]").textContent()), "the download under way", 30_000);
    await eventually(async () => (await unfinishedFiles(gameDir)).length > 0, "a file on its way in", 15_000);

    await page.getByRole("button", { name: "Закрыть", exact: true }).click();
    await eventually(async () => commands.includes("shell:close"), "the window's close", 15_000);
    const paused = commands.indexOf("pause_download");
    assert.ok(paused >= 0 && paused < commands.indexOf("shell:close"), `the download paused before the close: ${commands.join(", ")}`);
    assert.deepEqual(await unfinishedFiles(gameDir), []);
    assert.equal(commands.includes("start_game"), false);
    assert.equal(commands.filter((name) => name === "client_update").length, 1);
  });
});
