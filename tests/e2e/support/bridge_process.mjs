// Starts e2e-bridge (a fresh one per test: its own session store and event log) and stops it.
import { spawn } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

const LISTENING = /^e2e-bridge listening on 127\.0\.0\.1:(\d+) token ([0-9a-f]{64})$/;

export function bridgePath() {
  const path = process.env.QUILL_E2E_BRIDGE;
  if (!path) throw new Error("QUILL_E2E_BRIDGE is not set; run the suite through tests/e2e/run.sh");
  return path;
}

/** A fresh home folder for bridges; the persistent store lives below it, in .config. */
export function makeHome() {
  return mkdtemp(join(tmpdir(), "quill-e2e-home-"));
}

// The stops of the bridges running in a given home, so the home's owner can end them before it
// removes the folder (a test's after hooks run in the order they were added, the home's first).
const stopsByHome = new Map();

/** Stops every bridge still running in `home`. */
export async function stopBridgesIn(home) {
  await Promise.all([...(stopsByHome.get(home) ?? [])].map((stop) => stop()));
}

/**
 * Starts a bridge whose HOME, XDG_CONFIG_HOME and XDG_DATA_HOME lie in `home`, so the persistent
 * store is that folder's ".config/QuillstoneLauncher/source.json" and the default game folder is
 * its ".local/share/QuillstoneLauncher". Without `home` the bridge gets a fresh folder
 * of its own, removed when it stops; a given `home` stays for the next bridge (a launcher started
 * again) and is the caller's to remove.
 */
export async function startBridge({ home: given } = {}) {
  // Commands that keep values on disk must not touch the real user's files.
  const home = given ?? (await makeHome());
  const child = spawn(bridgePath(), ["--until-stdin-closes"], {
    // A data folder set in the caller's environment would put the games there.
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, ".config"), XDG_DATA_HOME: join(home, ".local", "share") },
    stdio: ["pipe", "pipe", "pipe"],
  });
  let stderr = "";
  child.stderr.setEncoding("utf8");
  // Shown as it comes: a sanitizer's report or a command's complaint explains a failing case.
  child.stderr.on("data", (text) => {
    stderr += text;
    process.stderr.write(text.replace(/^(?=.)/gm, "[e2e-bridge] "));
  });
  const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));

  const ready = new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once("line", (line) => {
      const match = LISTENING.exec(line);
      if (match) resolve({ port: Number(match[1]), token: match[2] });
      else reject(new Error(`e2e-bridge printed an unexpected first line: ${line}`));
    });
    child.once("error", reject);
    exited.then(({ code, signal }) => reject(new Error(`e2e-bridge ended (${code ?? signal}) before listening: ${stderr}`)));
  });
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`e2e-bridge did not start within 10 s: ${stderr}`)), 10_000);
  });

  const stop = async () => {
    child.stdin.end();
    child.kill("SIGTERM");
    await exited;
    stopsByHome.get(home)?.delete(stop);
    if (!given) await rm(home, { recursive: true, force: true });
  };
  if (!stopsByHome.has(home)) stopsByHome.set(home, new Set());
  stopsByHome.get(home).add(stop);
  try {
    const { port, token } = await Promise.race([ready, timeout]);
    return { port, token, stop, stderr: () => stderr };
  } catch (error) {
    await stop();
    throw error;
  } finally {
    clearTimeout(timer);
  }
}

/** Makes the bridge's folder picker answer `path` from now on (null: the player cancels). */
export async function setPickedFolder(bridge, path) {
  const response = await fetch(`http://127.0.0.1:${bridge.port}/picked-folder`, {
    method: "POST",
    headers: { "X-Quillstone-Token": bridge.token, "Content-Type": "application/json" },
    body: JSON.stringify({ path }),
  });
  const answer = await response.json();
  if (!answer.ok) throw new Error(`the bridge refused the picked folder: ${JSON.stringify(answer)}`);
}

/** The last text the page put on the bridge's clipboard (null before the first). */
export async function clipboardText(bridge) {
  const response = await fetch(`http://127.0.0.1:${bridge.port}/clipboard`, { headers: { "X-Quillstone-Token": bridge.token } });
  if (!response.ok) throw new Error(`GET /clipboard answered ${response.status}`);
  return (await response.json()).text;
}
