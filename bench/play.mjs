// The press of "Играть" on an installed build against the bare `start_game` command, each timed to
// the moment the starter stand-in writes the launch it received (bench/play.sh explains the figures).
//   node bench/play.mjs RUNS   (through bench/play.sh, which starts the servers)
import { spawn } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { freshHome, openAtSignIn, signIn } from "../tests/e2e/support/screens.mjs";
import { eventually } from "../tests/e2e/support/session.mjs";
import { BUILD, PLAYER, fileAppears, fixed, mainPage, median, waitForMain, withContext } from "./page_session.mjs";

const runs = Number(process.argv[2] ?? 5);
const invokePath = process.env.QUILL_BENCH_INVOKE;
if (!invokePath) throw new Error("QUILL_BENCH_INVOKE is not set; run bench/play.sh");

const playButton = (page) => mainPage(page).locator("[data-play-button]");
const buttonState = (page) => playButton(page).getAttribute("data-state");
const waitForState = (page, state, ms = 30_000) =>
  eventually(async () => (await buttonState(page)) === state && (await playButton(page).isEnabled()), `the play button enabled in state ${state}`, ms);

// The page's native calls from now on: name, arguments, when asked and when answered.
function watchInvokes(page) {
  const calls = [];
  const byRequest = new Map();
  page.on("request", (request) => {
    if (request.method() !== "POST" || new URL(request.url()).pathname !== "/invoke") return;
    const { command, args } = request.postDataJSON();
    const call = { command, args, at: performance.now(), answeredAt: null };
    byRequest.set(request, call);
    calls.push(call);
  });
  page.on("response", (response) => {
    const call = byRequest.get(response.request());
    if (call) call.answeredAt = performance.now();
  });
  return calls;
}

// Runs in the page: notes when a press of the play button reaches it, in wall-clock ms (the
// harness's own way to the click, its checks and input events, stays out of the figure).
function notePress() {
  addEventListener(
    "click",
    (event) => {
      if (event.target instanceof Element && event.target.closest("[data-play-button]")) {
        window.__benchPressedAt = performance.timeOrigin + performance.now();
      }
    },
    true,
  );
}
// That moment on this process's performance.now() clock.
const pressedAt = async (page) => (await page.evaluate(() => window.__benchPressedAt)) - performance.timeOrigin;

// One launch the starter must have recorded: the build's, for the player.
async function checkRecord(path) {
  const document = JSON.parse(await readFile(path, "utf8"));
  if (document.client?.id !== BUILD || document.profile?.username !== PLAYER.login) {
    throw new Error(`the starter recorded another launch: ${document.client?.id} for ${document.profile?.username}`);
  }
}

// One `launcher-invoke start_game`: ms from its start to the record; resolves once it ended well.
async function bareLaunch(args, record) {
  const started = performance.now();
  const child = spawn(invokePath, ["start_game", JSON.stringify(args)], { stdio: ["ignore", "pipe", "pipe"] });
  let stdout = "";
  let stderr = "";
  child.stdout.on("data", (text) => (stdout += text));
  child.stderr.on("data", (text) => (stderr += text));
  const exited = new Promise((resolve, reject) => {
    child.once("error", reject);
    child.once("exit", (code) => resolve(code));
  });
  const ended = exited.then((code) => {
    throw new Error(`launcher-invoke start_game ended (${code}) before the starter recorded a launch: ${stdout}${stderr}`);
  });
  const seen = await Promise.race([fileAppears(record), ended]);
  ended.catch(() => {});
  const code = await exited;
  if (code !== 0 || stdout.trim() !== "true") throw new Error(`launcher-invoke start_game answered ${code}: ${stdout}${stderr}`);
  return seen - started;
}

const work = await mkdtemp(join(tmpdir(), "quill-bench-play-"));
const record = join(work, "launch.json");
// The bridge and launcher-invoke pass their environment on to the starter they start.
process.env.QUILL_STARTER_RECORD = record;
process.env.QUILL_STARTER_SECONDS ??= "0.2";

await withContext(async (t) => {
  t.after(() => rm(work, { recursive: true, force: true }));
  const home = await freshHome(t);
  const { page } = await openAtSignIn(t, home, [[notePress, null]]);
  await signIn(page, PLAYER.login, PLAYER.password);
  await waitForMain(page);
  await waitForState(page, "INSTALL");
  const panel = page.locator("[data-server-panel]");
  await eventually(async () => (await panel.getAttribute("data-selected-server")) !== "", "a game server chosen by default", 15_000);

  // Installed once through the install dialog; the flow then starts the game by itself.
  const calls = watchInvokes(page);
  await playButton(page).click();
  await page.locator("[data-install-dialog]").getByRole("button", { name: "Установить" }).click();
  await fileAppears(record, 120_000);
  await waitForState(page, "PLAY", 60_000);
  await checkRecord(record);
  // The same build, installed folder, player and server for the bare command as for the press.
  const startArgs = calls.find((call) => call.command === "start_game")?.args;
  if (!startArgs) throw new Error("the install did not start the game");
  const files = startArgs.output.files;
  const checkedMiB = files.reduce((sum, file) => sum + file.size, 0) / 1024 ** 2;

  await rm(record, { force: true });
  await bareLaunch(startArgs, record);

  const press = [];
  const toCall = [];
  const fromCall = [];
  const catalogue = [];
  const check = [];
  const stores = [];
  const bare = [];
  for (let run = 0; run < runs; run++) {
    await rm(record, { force: true });
    const first = calls.length;
    await playButton(page).click();
    const seen = await fileAppears(record);
    const pressed = await pressedAt(page);
    await waitForState(page, "PLAY");
    await checkRecord(record);
    const made = calls.slice(first);
    const call = (name) => {
      const found = made.find((entry) => entry.command === name);
      if (!found) throw new Error(`the press did not call ${name}: ${made.map((entry) => entry.command).join(", ")}`);
      return found;
    };
    const spent = (entry) => entry.answeredAt - entry.at;
    const start = call("start_game");
    press.push(seen - pressed);
    toCall.push(start.at - pressed);
    fromCall.push(seen - start.at);
    catalogue.push(spent(call("get_outputs")));
    check.push(spent(call("check_client_updates")));
    const stored = made.filter((entry) => entry.at < start.at && /^(get|set)_(storage|manager)_value$/.test(entry.command));
    stores.push(stored.reduce((sum, entry) => sum + spent(entry), 0));

    await rm(record, { force: true });
    bare.push(await bareLaunch(startArgs, record));
    await checkRecord(record);
  }

  const list = (values) => values.map((value) => fixed(value)).join(" ");
  const p = median(press);
  const b = median(bare);
  console.log(
    `build ${BUILD}: ${files.length} files, ${fixed(checkedMiB, 1)} MiB checked in full by every press; the starter stand-in plays ` +
      `${process.env.QUILL_STARTER_SECONDS} s; median of ${runs} runs, press and bare command in turn`,
  );
  console.log(`press of "Играть" to the starter's record:          ${fixed(p)} ms (runs: ${list(press)})`);
  console.log(
    `  press to the page's start_game call:              ${fixed(median(toCall))} ms (get_outputs ${fixed(median(catalogue))} ms, ` +
      `check_client_updates ${fixed(median(check))} ms, stored values ${fixed(median(stores))} ms, the rest the page's own work)`,
  );
  console.log(`  start_game call to the record:                    ${fixed(median(fromCall))} ms (runs: ${list(fromCall)})`);
  console.log(`launcher-invoke start_game to the record (reference): ${fixed(b)} ms (runs: ${list(bare)})`);
  console.log(`ratio press / bare command ${fixed(p / b, 2)}; the press adds ${fixed(p - b)} ms`);
});
