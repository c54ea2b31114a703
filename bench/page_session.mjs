// What the page benchmarks share with the end-to-end cases: a stand-in for node:test's context
// (the support functions register their clean-ups on it), the development player's sign-in, and
// a few figures.
import { stat } from "node:fs/promises";
import { performance } from "node:perf_hooks";
import { waitForPage } from "../tests/e2e/support/screens.mjs";

export const BUILD = "classic";
export const PLAYER = { login: "developer", password: "quillstone" };

/** Runs `body(t)` with a context whose `after` clean-ups run, last first, once it ends. */
export async function withContext(body) {
  const cleanups = [];
  const t = { after: (fn) => cleanups.push(fn) };
  try {
    return await body(t);
  } finally {
    for (const fn of cleanups.reverse()) {
      try {
        await fn();
      } catch (error) {
        console.error(`clean-up: ${error}`);
      }
    }
  }
}

export const mainPage = (page) => page.locator(`[data-page="main"][data-build="${BUILD}"]`);

/** Waits until the launcher screen's main page shows the build. */
export async function waitForMain(page) {
  await waitForPage(page, "main", 15_000);
  await mainPage(page).waitFor({ timeout: 15_000 });
}

/** Polls (every 2 ms) until `path` exists; resolves with the moment it was seen. */
export async function fileAppears(path, ms = 30_000) {
  const deadline = performance.now() + ms;
  for (;;) {
    try {
      await stat(path);
      return performance.now();
    } catch {}
    if (performance.now() > deadline) throw new Error(`${path} did not appear within ${ms} ms`);
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
}

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
export const fixed = (value, digits = 0) => value.toFixed(digits);
