// Against a reference server that answers the first file of every download as not served
// (`--misbehave skip-file`): its files and its catalogue disagree, so a damaged file can never be
// brought up to date. The play flow must end with the banner and the play button after one
// download, not download again and again.
import assert from "node:assert/strict";
import { truncate } from "node:fs/promises";
import { join } from "node:path";
import { before, describe, test } from "node:test";
import { LAUNCHER_PORT, launcherPortAccepts } from "../support/launcher_port.mjs";
import { freshHome, installedClient, openAtSignIn, recordInvokes, signIn, storedValue } from "../support/screens.mjs";
import { eventually } from "../support/session.mjs";

const BUILD = "classic";
const NOT_UPDATED = "Не удалось обновить сборку. Попробуйте ещё раз позже.";
const playButton = (page) => page.locator(`[data-page="main"][data-build="${BUILD}"] [data-play-button]`);
const buttonState = (page) => playButton(page).getAttribute("data-state");
const waitForState = (page, state, ms = 15_000) =>
  eventually(async () => (await buttonState(page)) === state, `the play button in state ${state}`, ms);

describe("a server that skips a file, launcher server up with --misbehave skip-file", () => {
  before(async () => {
    assert.ok(await launcherPortAccepts(), `nothing listens on 127.0.0.1:${LAUNCHER_PORT}; run.sh starts the hostile server`);
  });

  test("a damaged file the server never sends: the press ends with the banner and PLAY after one download", async (t) => {
    const home = await freshHome(t);
    const { page } = await openAtSignIn(t, home);
    await signIn(page, "developer", "quillstone");
    await page.locator(`[data-page="main"][data-build="${BUILD}"]`).waitFor({ timeout: 10_000 });
    await waitForState(page, "INSTALL");
    await eventually(async () => (await page.locator("[data-server-panel]").getAttribute("data-selected-server")) !== "", "a game server chosen");

    // The install: whatever the server skips of it, the flow ends with the button back.
    await playButton(page).click();
    await page.locator("[data-install-dialog]").getByRole("button", { name: "Установить" }).click();
    await waitForState(page, "UPDATE");
    await waitForState(page, "PLAY", 60_000);

    // A file the check looks at is damaged; the one download of the press never brings it.
    const build = (await storedValue(page, "session", "outputs")).find((entry) => entry.id === BUILD);
    assert.ok(build.files.some((file) => file.name === "options.txt"), "the build has client/options.txt");
    const gameDir = (await installedClient(page, BUILD)).settings.game_dir;
    await truncate(join(gameDir, "client", "options.txt"), 1);
    const commands = recordInvokes(page);
    await playButton(page).click();
    const notice = page.locator("[data-play-notice]");
    await notice.waitFor({ timeout: 60_000 });
    assert.match(await notice.textContent(), new RegExp(NOT_UPDATED.replace(/[.]/g, "\\.")));
    await waitForState(page, "PLAY");
    assert.equal(await playButton(page).isEnabled(), true);
    assert.equal(commands.filter((name) => name === "client_update").length, 1);
    assert.equal(commands.includes("start_game"), false);

    // Nothing more happens by itself: leaving the page and coming back starts no download or game.
    const seen = commands.length;
    await page.locator('[data-nav="lib"]').click();
    await page.locator('[data-nav="main"]').click();
    await waitForState(page, "PLAY");
    assert.deepEqual(commands.slice(seen).filter((name) => name === "client_update" || name === "start_game"), []);
  });
});
