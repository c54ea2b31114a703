// Against a reference server that skips a file of every download (`--misbehave skip-file`): its
// files and its catalogue disagree, so a build can never be brought up to date. The play flow must
// end with the banner and the play button, not download again and again.
import assert from "node:assert/strict";
import { before, describe, test } from "node:test";
import { LAUNCHER_PORT, launcherPortAccepts } from "../support/launcher_port.mjs";
import { freshHome, openAtSignIn, recordInvokes, signIn } from "../support/screens.mjs";
import { eventually } from "../support/session.mjs";

const BUILD = "classic";
const NOT_UPDATED = "Не удалось обновить сборку. Попробуйте ещё раз позже.";
const playButton = (page) => page.locator(`[data-page="main"][data-build="${BUILD}"] [data-play-button]`);
const buttonState = (page) => playButton(page).getAttribute("data-state");

describe("a server that skips a file, launcher server up with --misbehave skip-file", () => {
  before(async () => {
    assert.ok(await launcherPortAccepts(), `nothing listens on 127.0.0.1:${LAUNCHER_PORT}; run.sh starts the hostile server`);
  });

  test("the install stops with the banner and PLAY after at most one more check, and is not downloaded for ever", async (t) => {
    const home = await freshHome(t);
    const { page } = await openAtSignIn(t, home);
    await signIn(page, "developer", "quillstone");
    await page.locator(`[data-page="main"][data-build="${BUILD}"]`).waitFor({ timeout: 10_000 });
    await eventually(async () => (await buttonState(page)) === "INSTALL", "the build offered for install", 15_000);

    const commands = recordInvokes(page);
    await playButton(page).click();
    await page.locator("[data-install-dialog]").getByRole("button", { name: "Установить" }).click();
    const notice = page.locator("[data-play-notice]");
    await notice.waitFor({ timeout: 60_000 });
    assert.match(await notice.textContent(), new RegExp(NOT_UPDATED.replace(/[.]/g, "\\.")));
    assert.equal(await buttonState(page), "PLAY");
    assert.equal(await playButton(page).isEnabled(), true);
    const downloads = commands.filter((name) => name === "client_update").length;
    assert.ok(downloads >= 1 && downloads <= 2, `${downloads} downloads for one press`);
    assert.equal(commands.includes("start_game"), false);

    // Nothing more happens by itself: no further download, check or game.
    const seen = commands.length;
    await page.locator('[data-nav="lib"]').click();
    await page.locator('[data-nav="main"]').click();
    await eventually(async () => (await buttonState(page)) === "PLAY", "the main page again");
    assert.deepEqual(commands.slice(seen).filter((name) => name === "client_update" || name === "start_game"), []);
  });
});
