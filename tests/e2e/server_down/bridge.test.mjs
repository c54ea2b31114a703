// The e2e bridge itself: what it lets through, and that the page's calls and events pass through
// it unchanged. Every other case stands on this.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { clipboardText, setPickedFolder, startBridge } from "../support/bridge_process.mjs";
import { POLL_MS, eventually, launcherSession } from "../support/session.mjs";

const TOKEN_HEADER = "X-Quillstone-Token";

describe("e2e bridge", () => {
  test("serves the interface without a token and nothing else without the right one", async (t) => {
    const bridge = await startBridge();
    t.after(bridge.stop);
    const base = `http://127.0.0.1:${bridge.port}`;
    const post = (path, headers = {}) =>
      fetch(base + path, { method: "POST", headers, body: JSON.stringify({ command: "get_storage_value", args: { name: "x" } }) });

    const page = await fetch(`${base}/index.html`);
    assert.equal(page.status, 200);
    assert.equal(page.headers.get("content-type"), "text/html");
    const html = await page.text();
    const script = /src="(\/assets\/[^"]+\.js)"/.exec(html)?.[1];
    assert.ok(script, `no module script in ${html}`);
    // A module script under any other type is refused by the browser.
    assert.equal((await fetch(base + script)).headers.get("content-type"), "text/javascript");
    assert.equal((await fetch(`${base}/launcher`)).headers.get("content-type"), "text/html", "a route path answers the page");
    assert.equal((await fetch(`${base}/assets/missing.js`)).status, 404);

    for (const path of ["/invoke", "/events", "/emit"]) {
      assert.equal((await post(path)).status, 403, `${path} without a token`);
      assert.equal((await post(path, { [TOKEN_HEADER]: "0".repeat(64) })).status, 403, `${path} with a wrong token`);
    }
    assert.equal((await fetch(`${base}/window-calls`)).status, 403);
    assert.equal((await fetch(`${base}/index.html`, { method: "PUT" })).status, 403);

    const answered = await post("/invoke", { [TOKEN_HEADER]: bridge.token });
    assert.equal(answered.status, 200);
    assert.deepEqual(await answered.json(), { ok: true, value: null });
  });

  test("page calls reach the command layer and the shell facilities, answers and failures unchanged", async (t) => {
    const { page, shellUrl, bridge } = await launcherSession(t);
    await page.goto(shellUrl);
    await page.locator('[data-screen="start"]').waitFor({ state: "visible" });

    const outcome = (command, args) =>
      page.evaluate(
        ([name, values]) =>
          window.__quillstone.invoke(name, values).then(
            (value) => ({ value }),
            (failure) => ({ failure, isText: typeof failure === "string" }),
          ),
        [command, args],
      );

    assert.deepEqual(await outcome("set_storage_value", { name: "outputs", value: [{ id: "b1", n: 2 }] }), { value: null });
    assert.deepEqual(await outcome("get_storage_value", { name: "outputs" }), { value: [{ id: "b1", n: 2 }] });
    assert.deepEqual(await outcome("no_such_command", {}), { failure: "unknown command `no_such_command`", isText: true });
    const badArgs = await outcome("get_storage_value", {});
    assert.equal(badArgs.isText, true);
    assert.match(badArgs.failure, /^invalid args `name` for command `get_storage_value`/);
    // The folder picker answers as a cancelled dialog until the test sets a folder.
    assert.deepEqual(await outcome("shell:pick_folder", {}), { value: null });
    await setPickedFolder(bridge, "/srv/игры");
    assert.deepEqual(await outcome("shell:pick_folder", {}), { value: "/srv/игры" });
    assert.equal(await clipboardText(bridge), null);
    assert.deepEqual(await outcome("shell:clipboard_write", { text: "строка 1\nстрока 2" }), { value: null });
    assert.equal(await clipboardText(bridge), "строка 1\nстрока 2");

    // The title bar's buttons and its drag region, as the real window would get them.
    for (const label of ["Свернуть", "Развернуть", "Закрыть"]) await page.getByRole("button", { name: label }).click();
    const bar = await page.locator("header[data-drag-region]").boundingBox();
    await page.mouse.move(bar.x + 20, bar.y + bar.height / 2);
    await page.mouse.down();
    await page.mouse.up();
    const calls = async () => {
      const response = await fetch(`http://127.0.0.1:${bridge.port}/window-calls`, { headers: { [TOKEN_HEADER]: bridge.token } });
      return (await response.json()).calls;
    };
    // Each press is its own request, so they may arrive in any order.
    const recorded = await eventually(async () => {
      const list = await calls();
      return list.length >= 4 && list;
    }, "four window calls");
    assert.deepEqual([...recorded].sort(), ["close", "minimize", "start_drag", "toggle_maximize"]);
  });

  test("events on the native side reach the page's listeners until they unlisten", async (t) => {
    const { page, shellUrl, bridge } = await launcherSession(t);
    await page.goto(shellUrl);
    await page.evaluate(async () => {
      window.__e2eEvents = [];
      window.__e2eUnlisten = window.__quillstone.listen("progress_b1", (payload) => window.__e2eEvents.push(payload));
      window.__quillstone.listen("debug_b1", (line) => window.__e2eEvents.push({ line }));
      // Calls wait for the event channel, so after this one no event can slip past.
      await window.__quillstone.invoke("get_storage_value", { name: "nothing" });
    });
    const emit = async (name, payload) => {
      const response = await fetch(`http://127.0.0.1:${bridge.port}/emit`, {
        method: "POST",
        headers: { "X-Quillstone-Token": bridge.token },
        body: JSON.stringify({ name, payload }),
      });
      return response.json();
    };

    const progress = { progress: 40, remaining_seconds: 12, downloaded_kb: 400, total_bytes: 1024000, speed_kb: null };
    assert.deepEqual(await emit("progress_b1", progress), { ok: true });
    assert.deepEqual(await emit("debug_b1", "[main] Привет"), { ok: true });
    assert.deepEqual(await emit("progress_other", { progress: 1 }), { ok: true });
    await page.waitForFunction(() => window.__e2eEvents.length >= 2, null, { timeout: 5_000, polling: POLL_MS });
    assert.deepEqual(await page.evaluate(() => window.__e2eEvents), [progress, { line: "[main] Привет" }]);

    const refused = await emit("progress b1", 1);
    assert.equal(refused.ok, false);
    assert.match(refused.error, /invalid event name/);

    await page.evaluate(() => window.__e2eUnlisten());
    await emit("progress_b1", { progress: 41 });
    await emit("debug_b1", "after unlisten");
    await page.waitForFunction(() => window.__e2eEvents.length >= 3, null, { timeout: 5_000, polling: POLL_MS });
    assert.deepEqual(await page.evaluate(() => window.__e2eEvents.at(-1)), { line: "after unlisten" });
    assert.equal(await page.evaluate(() => window.__e2eEvents.length), 3, "an unlistened handler still got an event");
  });
});
