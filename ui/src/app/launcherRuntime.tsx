// What lives as long as the launcher runs, beside the stores: the running
// play flows and the builds' settings with their one ordered queue. Made once per page load
// by `LauncherRuntimeProvider`, not as module state, so tests get a fresh one
// with each render.
import { createContext, useContext, useState, type ReactNode } from "react";
import { closeWindow, pauseDownload } from "../native";
import { reportFailure } from "../lib/reportFailure";
import { createPlayPages, type PlayPages } from "../screens/launcher/main/playPages";
import { createBuildSettings, type BuildSettings } from "../stores/buildSettings";

export type LauncherRuntime = { plays: PlayPages; settings: BuildSettings };

export function createLauncherRuntime(): LauncherRuntime {
  const settings = createBuildSettings();
  return { plays: createPlayPages({ loadSettings: (buildId) => settings.load(buildId) }), settings };
}

const RuntimeContext = createContext<LauncherRuntime | null>(null);

export function LauncherRuntimeProvider({ children, runtime }: { children: ReactNode; runtime?: LauncherRuntime }) {
  const [made] = useState(() => runtime ?? createLauncherRuntime());
  return <RuntimeContext.Provider value={made}>{children}</RuntimeContext.Provider>;
}

/** The runtime of this launcher run; null outside the provider (a lone widget in a test). */
export const useOptionalLauncherRuntime = () => useContext(RuntimeContext);

export function useLauncherRuntime(): LauncherRuntime {
  const runtime = useContext(RuntimeContext);
  if (!runtime) throw new Error("no LauncherRuntimeProvider above this screen");
  return runtime;
}

/** The longest the close waits for paused downloads to remove their unfinished files. */
export const CLOSE_WAIT_MS = 5000;

export type CloseDeps = {
  pauseDownload: typeof pauseDownload;
  closeWindow: typeof closeWindow;
  /** Resolves after `ms`. */
  sleep(ms: number): Promise<void>;
};

export const closeDeps: CloseDeps = {
  pauseDownload,
  closeWindow,
  sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
};

/**
 * Closes the window without leaving work half done: every play flow is
 * stopped (no further check, download or game), every running download is
 * paused, and the close waits until their flows have ended (a paused
 * download removes its unfinished file as it ends), at most `CLOSE_WAIT_MS`.
 * The window closes however any of that goes.
 */
export async function closeSafely(plays: PlayPages | null, deps: CloseDeps = closeDeps): Promise<void> {
  if (plays) {
    const running = plays.runningBuilds();
    plays.stopAll();
    for (const id of running) {
      await deps.pauseDownload(id).catch(reportFailure(`Pausing the download of ${id}`));
    }
    await Promise.race([plays.settled(), deps.sleep(CLOSE_WAIT_MS)]);
  }
  await deps.closeWindow();
}
