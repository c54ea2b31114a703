// The main page's handling of a download's "progress_" events sent as fast as the bridge takes
// them (bench/progress_events.sh explains the figures).
//   node bench/progress_events.mjs EVENTS LONG_EVENTS BATCH   (through bench/progress_events.sh)
import { rm } from "node:fs/promises";
import { performance } from "node:perf_hooks";
import { installBridge } from "../tests/e2e/support/bridge_client.js";
import { makeHome, startBridge } from "../tests/e2e/support/bridge_process.mjs";
import { openBrowser, SHELL_HOST } from "../tests/e2e/support/browser.mjs";
import { installedClient, openLibrary, openSettings, signIn, TO_SIGN_IN_MS, waitForScreen } from "../tests/e2e/support/screens.mjs";
import { eventually } from "../tests/e2e/support/session.mjs";
import { BUILD, PLAYER, fixed, median, waitForMain, withContext } from "./page_session.mjs";

const [events, longEvents, batch, consoleLines, consoleBatch] = process.argv.slice(2, 7).map(Number);
const PROGRESS = `progress_${BUILD}`;
const OUTPUT = `debug_${BUILD}`;
// A name nothing of the page follows: the bench's own listener on it does nothing but get timed.
const REFERENCE = "bench_reference";
const AMOUNT = "[data-progress-amount]";
// The newest line the console shows.
const NEWEST_LINE = "[data-game-console] [data-console-line]:last-child";
// The game's starter stand-in plays this long (the bridge passes its environment on to it).
process.env.QUILL_STARTER_SECONDS ??= "0.2";
// Large enough for every amount the events carry, so the column never reads as finished.
const TOTAL_BYTES = 64 * 1024 ** 3;

// Runs in the page, after the harness's bridge was built on a scratch object: the page gets the
// same bridge with its listeners timed and counted, and window.__bench reads the figures.
function instrument(bridge) {
  const live = new Map(); // event name -> Map(handler -> timed handler), as the bridge's own Set
  let recorded = null; // the event name whose handlers are timed
  let handled = 0; // events of that name handled in this batch
  let spent = 0; // ms in their handlers
  let deliveredAt = 0; // when the last of them reached its handler
  let shown = new Map(); // text of the watched element -> when the page first showed it
  let observer = null;
  let waiting = null; // { done: () => value or undefined, resolve }
  const settle = () => {
    const value = waiting?.done();
    if (value === undefined) return;
    waiting.resolve(value);
    waiting = null;
  };
  const until = (done) =>
    new Promise((resolve) => {
      waiting = { done, resolve };
      settle();
    });
  const listen = (name, handler) => {
    const key = String(name);
    if (!live.has(key)) live.set(key, new Map());
    const handlers = live.get(key);
    let timed = handlers.get(handler);
    if (!timed) {
      timed = (payload) => {
        if (key !== recorded) return handler(payload);
        const start = performance.now();
        try {
          handler(payload);
        } finally {
          spent += performance.now() - start;
          deliveredAt = start;
          handled += 1;
          settle();
        }
      };
      handlers.set(handler, timed);
    }
    const unlisten = bridge.listen(key, timed);
    return () => {
      handlers.delete(handler);
      unlisten();
    };
  };
  Object.defineProperty(window, "__quillstone", { value: Object.freeze({ invoke: bridge.invoke, listen }) });
  Object.defineProperty(window, "__bench", {
    value: Object.freeze({
      listen,
      handlers: (name) => live.get(name)?.size ?? 0,
      /** Times the handlers of `name` from now on, in batches. */
      record(name) {
        recorded = name;
      },
      /** Shows when the page first shows each text of the element `selector`. */
      watchText(selector) {
        observer?.disconnect();
        shown = new Map();
        const note = () => {
          const text = document.querySelector(selector)?.textContent;
          if (text == null || shown.has(text)) return;
          shown.set(text, performance.now());
          settle();
        };
        observer = new MutationObserver(note);
        observer.observe(document, { subtree: true, childList: true, characterData: true });
      },
      /** Resolves once `count` events were handled (and the page showed `text`, if given); starts the next batch. */
      async batchDone(count, text) {
        const shownAt = await until(() => (handled >= count && (text === null || shown.has(text)) ? (shown.get(text) ?? null) : undefined));
        const batch = { handled, spent, deliveredAt, shownAt };
        handled = 0;
        spent = 0;
        shown = new Map();
        return batch;
      },
      /** The smallest step performance.now() makes here. */
      timerStep() {
        let step = Infinity;
        for (let i = 0; i < 20; i++) {
          const start = performance.now();
          let now = start;
          while (now === start) now = performance.now();
          step = Math.min(step, now - start);
        }
        return step;
      },
    }),
  });
}

// The harness's bridge puts window.__quillstone in place frozen and for good, so here it is built
// on a scratch object (its `window` a parameter) and the page gets the instrumented one instead.
async function openInstrumented(t) {
  const home = await makeHome();
  t.after(() => rm(home, { recursive: true, force: true }));
  const bridge = await startBridge({ home });
  t.after(bridge.stop);
  const browser = await openBrowser();
  t.after(browser.close);
  const script = `(() => {
    const scratch = {};
    (function (window) { (${installBridge})(${JSON.stringify({ token: bridge.token })}); })(scratch);
    (${instrument})(scratch.__quillstone);
  })();`;
  await browser.context.addInitScript({ content: script });
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.on("pageerror", (error) => console.error(`page error: ${error.message}`));
  await page.goto(`http://${SHELL_HOST}:${bridge.port}/index.html`);
  await waitForScreen(page, "login", TO_SIGN_IN_MS);
  return { page, bridge };
}

async function emit(bridge, name, payload) {
  const response = await fetch(`http://127.0.0.1:${bridge.port}/emit`, {
    method: "POST",
    headers: { "X-Quillstone-Token": bridge.token, "Content-Type": "application/json" },
    body: JSON.stringify({ name, payload }),
  });
  const answer = await response.json();
  if (!answer.ok) throw new Error(`the bridge refused an event: ${JSON.stringify(answer)}`);
}

// Every event carries an amount no other event of the run has, so the column's text tells which
// event the page shows.
let sequence = 0;
function nextProgress() {
  sequence += 1;
  return {
    progress: sequence % 100,
    remaining_seconds: 600 - (sequence % 600),
    downloaded_kb: sequence * 16,
    total_bytes: TOTAL_BYTES,
    speed_kb: 1024 + (sequence % 7),
  };
}
const amountText = (payload) => `${(payload.downloaded_kb / 1024).toFixed(2)} Mb / ${(payload.total_bytes / 1024 / 1024).toFixed(2)} Mb`;

// The page's main-thread time so far (ms): all its tasks, and the part running scripts.
async function mainThread(cdp) {
  const { metrics } = await cdp.send("Performance.getMetrics");
  const value = (name) => metrics.find((metric) => metric.name === name).value * 1000;
  return { task: value("TaskDuration"), script: value("ScriptDuration") };
}

/**
 * Sends `count` events in batches, each as fast as the bridge takes them, and waits after each
 * until the page handled it (for progress events: until the column shows the batch's last amount).
 */
async function run(page, cdp, bridge, name, count, size0 = batch) {
  await page.evaluate((recorded) => window.__bench.record(recorded), name);
  const batches = [];
  let line = 0;
  // A game line: each one tells which line it is, so the console's newest line shows how far it got.
  const nextLine = () => `[12:00:00] [Render thread/INFO]: bench line ${++line} of the game, long enough to wrap like a real one does sometimes`;
  for (let sent = 0; sent < count; sent += size0) {
    const size = Math.min(size0, count - sent);
    const before = await mainThread(cdp);
    const started = performance.now();
    let last = null;
    for (let i = 0; i < size; i++) {
      last = name === REFERENCE ? { n: i } : name === OUTPUT ? nextLine() : nextProgress();
      await emit(bridge, name, last);
    }
    const text = name === REFERENCE ? null : name === OUTPUT ? last : amountText(last);
    const done = await page.evaluate(([expected, shownText]) => window.__bench.batchDone(expected, shownText), [size, text]);
    const handled = performance.now();
    const after = await mainThread(cdp);
    if (done.handled !== size) throw new Error(`${done.handled} of ${size} events reached the handler of ${name}`);
    batches.push({
      listener: done.spent / size,
      task: (after.task - before.task) / size,
      script: (after.script - before.script) / size,
      // From the last event reaching the handler to the column showing it: the render.
      renderLag: done.shownAt === null ? null : done.shownAt - done.deliveredAt,
      // From the first send to the page having handled the last one, per event.
      wall: (handled - started) / size,
    });
  }
  return batches;
}

const handlerCounts = (page) =>
  page.evaluate(([progress, output]) => `${window.__bench.handlers(progress)}/${window.__bench.handlers(output)}`, [PROGRESS, OUTPUT]);

function report(label, batches, size0 = batch) {
  const first = batches[0];
  const last = batches.at(-1);
  const middle = Object.fromEntries(["listener", "task", "script", "wall"].map((key) => [key, median(batches.map((entry) => entry[key]))]));
  const line = (what, entry) => {
    const lag = entry.renderLag == null ? "" : `, render after the last ${fixed(entry.renderLag, 1)} ms`;
    return (
      `  ${what} main thread ${fixed(entry.task, 3)} ms (scripts ${fixed(entry.script, 3)}), listener ${fixed(entry.listener, 4)} ms; ` +
      `sent to handled ${fixed(entry.wall, 2)} ms${lag}`
    );
  };
  console.log(`${label}: ${batches.length} batches of ${size0}; per event:`);
  console.log(line("first batch: ", first));
  console.log(line("last batch:  ", last));
  console.log(line("median batch:", middle));
  console.log(`  ratio last/first: main thread ${fixed(last.task / first.task, 2)}, sent to handled ${fixed(last.wall / first.wall, 2)}`);
  return { first, last, middle };
}

await withContext(async (t) => {
  const { page, bridge } = await openInstrumented(t);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  await signIn(page, PLAYER.login, PLAYER.password);
  await waitForMain(page);
  const counts = [["on entering the main page", await handlerCounts(page)]];
  console.log(`performance.now() step in the page: ${fixed(await page.evaluate(() => window.__bench.timerStep()), 4)} ms`);

  await page.evaluate((name) => window.__bench.listen(name, () => {}), REFERENCE);
  const reference = report(`reference: ${events} events to a listener that does nothing (${REFERENCE})`, await run(page, cdp, bridge, REFERENCE, events));

  await page.evaluate((selector) => window.__bench.watchText(selector), AMOUNT);
  const short = report(`${events} ${PROGRESS} events (a 10-minute download) to the main page`, await run(page, cdp, bridge, PROGRESS, events));
  counts.push([`after ${events} events`, await handlerCounts(page)]);
  console.log(
    `  against the reference (median batches): main thread ${fixed(short.middle.task / reference.middle.task, 2)} times, ` +
      `${fixed(short.middle.task - reference.middle.task, 3)} ms more per event; sent to handled ${fixed(short.middle.wall / reference.middle.wall, 2)} times`,
  );

  await openLibrary(page);
  counts.push(["on the library (the main page left)", await handlerCounts(page)]);
  await page.locator('[data-nav="main"]').click();
  await waitForMain(page);
  counts.push(["back on the main page", await handlerCounts(page)]);

  await page.evaluate((selector) => window.__bench.watchText(selector), AMOUNT);
  const more = longEvents > 0 ? longEvents : events;
  const long = report(`${more} ${PROGRESS} events after coming back`, await run(page, cdp, bridge, PROGRESS, more));
  counts.push([`after ${more} more events`, await handlerCounts(page)]);
  console.log(
    `  its last batch against the first batch of all: main thread ${fixed(long.last.task / short.first.task, 2)}, ` +
      `sent to handled ${fixed(long.last.wall / short.first.wall, 2)}`,
  );
  console.log(`handlers of ${PROGRESS}/${OUTPUT}: ${counts.map(([when, count]) => `${when} ${count}`).join("; ")}`);

  if (consoleLines > 0) await consoleRun(page, cdp, bridge);
});

// The page's memory now: the script heap and the document's nodes, after a garbage collection.
async function pageMemory(cdp) {
  await cdp.send("HeapProfiler.collectGarbage");
  const { metrics } = await cdp.send("Performance.getMetrics");
  const value = (name) => metrics.find((metric) => metric.name === name).value;
  return { heapMiB: value("JSHeapUsedSize") / 1024 ** 2, nodes: value("Nodes") };
}

/**
 * A long debug game: the build is installed and played with the console on, then CONSOLE_LINES
 * "debug_" lines go through the bridge as fast as it takes them while the console is open, in
 * batches of CONSOLE_BATCH, each followed until the console shows its last line. The first and the
 * last batch per line (ratio: no growth, the console keeps a capped history and appends), and the
 * page's memory before and after.
 */
async function consoleRun(page, cdp, bridge) {
  await openSettings(page, BUILD);
  await page.getByText("Запуск в дебаг режиме", { exact: true }).click();
  await eventually(async () => (await installedClient(page, BUILD))?.settings.debug === true, "debug on stored");
  await page.locator('[data-nav="main"]').click();
  await waitForMain(page);
  const button = page.locator("[data-play-button]");
  await eventually(async () => (await button.getAttribute("data-state")) === "INSTALL", "the build offered for install", 15_000);
  await eventually(async () => (await page.locator("[data-server-panel]").getAttribute("data-selected-server")) !== "", "a game server chosen", 15_000);
  await button.click();
  await page.locator("[data-install-dialog]").getByRole("button", { name: "Установить" }).click();
  await page.locator("[data-game-console]").waitFor({ timeout: 120_000 });
  // The short game ends; the console stays open (only "Закрыть" closes it).
  await eventually(async () => (await button.getAttribute("data-state")) === "PLAY", "the game's end", 60_000);

  // The launch's two lines and the starter's three have all arrived; none of them counts below.
  const lines = page.locator("[data-game-console] [data-console-line]");
  await eventually(async () => (await lines.count()) === 5, "the launch's and the game's lines in the console", 15_000);
  await page.evaluate((name) => window.__bench.record(name), OUTPUT);
  await page.evaluate(() => window.__bench.batchDone(0, null));

  const before = await pageMemory(cdp);
  await page.evaluate((selector) => window.__bench.watchText(selector), NEWEST_LINE);
  const batches = await run(page, cdp, bridge, OUTPUT, consoleLines, consoleBatch);
  const after = await pageMemory(cdp);
  const shown = await page.locator("[data-game-console] [data-console-line]").count();
  const { first, last } = report(`${consoleLines} ${OUTPUT} lines with the console open`, batches, consoleBatch);
  console.log(
    `  main thread per line: first ${consoleBatch} lines ${fixed(first.task, 4)} ms, last ${consoleBatch} lines ${fixed(last.task, 4)} ms; ` +
      `ratio last/first ${fixed(last.task / first.task, 2)} (goal: at most 1.2)`,
  );
  console.log(
    `  page memory: before the lines ${fixed(before.heapMiB, 1)} MiB script heap, ${before.nodes} nodes; ` +
      `after them ${fixed(after.heapMiB, 1)} MiB, ${after.nodes} nodes; lines shown ${shown}`,
  );
}
