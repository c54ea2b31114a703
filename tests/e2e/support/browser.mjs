// Debian's Chromium, headless, resolving the shell's asset host to loopback so the page runs under
// the same host name as in the launcher's window. One browser per test file (each file is a process
// of its own), started at the first use; every launcher run gets a fresh context of it, which
// shares nothing with the others (storage, cookies, cache), as a fresh profile would.
import { after } from "node:test";
import { chromium } from "playwright-core";
import { installBridge } from "./bridge_client.js";

export const SHELL_HOST = "quillstone.localhost";

const CHROMIUM = process.env.QUILL_E2E_CHROMIUM || "/usr/bin/chromium";

let shared = null;
function sharedBrowser() {
  shared ??= chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      `--host-resolver-rules=MAP ${SHELL_HOST} 127.0.0.1`,
    ],
  });
  return shared;
}

// The file's last hook: its browser ends with it.
after(async () => {
  if (shared) await (await shared).close();
});

/** A fresh context of the file's browser; `close` ends it. */
export async function openBrowser() {
  const context = await (await sharedBrowser()).newContext();
  return { context, close: () => context.close() };
}

/**
 * A browser context whose pages get the bridge to `bridge` before any of their scripts run, plus
 * whatever further init scripts a test passes ([fn, arg] pairs). Closed by the test's after hook.
 */
export async function openLauncher(t, bridge, initScripts = []) {
  const browser = await openBrowser();
  t.after(browser.close);
  await browser.context.addInitScript(installBridge, { token: bridge.token });
  for (const [script, arg] of initScripts) await browser.context.addInitScript(script, arg);
  const page = await browser.context.newPage();
  page.on("pageerror", (error) => console.error(`page error: ${error.message}`));
  return { context: browser.context, page, shellUrl: `http://${SHELL_HOST}:${bridge.port}/index.html`, closeBrowser: browser.close };
}
