// Debian's Chromium, headless, in a fresh profile, resolving the shell's asset host to loopback so
// the page runs under the same host name as in the launcher's window.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { installBridge } from "./bridge_client.js";

export const SHELL_HOST = "quillstone.localhost";

const CHROMIUM = process.env.QUILL_E2E_CHROMIUM || "/usr/bin/chromium";

/** Chromium in a fresh profile; `close` ends it and removes the profile. */
export async function openBrowser() {
  const profile = await mkdtemp(join(tmpdir(), "quill-e2e-chromium-"));
  try {
    const context = await chromium.launchPersistentContext(profile, {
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
    const close = async () => {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    };
    return { context, close };
  } catch (error) {
    await rm(profile, { recursive: true, force: true });
    throw error;
  }
}

/**
 * A browser whose pages get the bridge to `bridge` before any of their scripts run, plus whatever
 * further init scripts a test passes ([fn, arg] pairs). Closed by the test's after hook.
 */
export async function openLauncher(t, bridge, initScripts = []) {
  const browser = await openBrowser();
  t.after(browser.close);
  await browser.context.addInitScript(installBridge, { token: bridge.token });
  for (const [script, arg] of initScripts) await browser.context.addInitScript(script, arg);
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.on("pageerror", (error) => console.error(`page error: ${error.message}`));
  return { context: browser.context, page, shellUrl: `http://${SHELL_HOST}:${bridge.port}/index.html`, closeBrowser: browser.close };
}
