// Against a reference server that answers the first file of every download as not served
// (`--misbehave skip-file`): its files and its catalogue disagree, so a file it skips is never
// brought, and such a download answers false. The play flow must end after one download per press,
// at UPDATE with the banner: the next press pauses (PLAY), the one after it checks and downloads
// once more. Nothing downloads by itself.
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
const downloads = (commands) => commands.filter((name) => name === "client_update").length;

describe("a server that skips a file, launcher server up with --misbehave skip-file", () => {
  before(async () => {
    assert.ok(await launcherPortAccepts(), `nothing listens on 127.0.0.1:${LAUNCHER_PORT}; run.sh starts the hostile server`);
  });

  test("a file the server never sends: one download per press, UPDATE with the banner, then the pause path", async (t) => {
    const home = await freshHome(t);
    const { page } = await openAtSignIn(t, home);
    await signIn(page, "developer", "quillstone");
    await page.locator(`[data-page="main"][data-build="${BUILD}"]`).waitFor({ timeout: 10_000 });
    await waitForState(page, "INSTALL");
    await eventually(async () => (await page.locator("[data-server-panel]").getAttribute("data-selected-server")) !== "", "a game server chosen");
    const commands = recordInvokes(page);

    // The install: its one download comes back short, and the flow stops there with the banner.
    await playButton(page).click();
    await page.locator("[data-install-dialog]").getByRole("button", { name: "Установить" }).click();
    const notice = page.locator("[data-play-notice]");
    await notice.waitFor({ timeout: 60_000 });
    assert.match(await notice.textContent(), new RegExp(`Ошибка!${NOT_UPDATED.replace(/[.]/g, "\\.")}`));
    assert.equal(await buttonState(page), "UPDATE");
    assert.equal(await playButton(page).isEnabled(), true);
    assert.equal(downloads(commands), 1);
    assert.equal(commands.includes("start_game"), false);

    // Nothing more happens by itself: leaving the page and coming back shows the stored UPDATE.
    await page.locator('[data-nav="lib"]').click();
    await page.locator('[data-nav="main"]').click();
    await waitForState(page, "UPDATE");
    assert.equal(downloads(commands), 1);

    // The next press takes the pause path.
    await playButton(page).click();
    await waitForState(page, "PLAY");
    assert.equal(commands.filter((name) => name === "pause_download").length, 1);
    assert.equal(downloads(commands), 1);

    // A file the check looks at is damaged: the press after it checks again and downloads once
    // more, and the server skips that file too.
    const build = (await storedValue(page, "session", "outputs")).find((entry) => entry.id === BUILD);
    assert.ok(build.files.some((file) => file.name === "options.txt"), "the build has client/options.txt");
    const gameDir = (await installedClient(page, BUILD)).settings.game_dir;
    await truncate(join(gameDir, "client", "options.txt"), 1);
    await playButton(page).click();
    await eventually(async () => downloads(commands) === 2, "the second press's download", 60_000);
    await notice.waitFor({ timeout: 60_000 });
    await waitForState(page, "UPDATE", 60_000);
    assert.equal(downloads(commands), 2);
    assert.equal(commands.includes("start_game"), false);
  });
});
