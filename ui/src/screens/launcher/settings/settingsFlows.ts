// What the settings page does with a build's settings, the folders and the
// start with the operating system.
import {
  disableAutostart,
  enableAutostart,
  getDefaultSettings,
  getRecommendedRam,
  isAutostartEnabled,
  moveFromTo,
  openFolder,
  pickFolder,
  recursiveDelete,
  type Settings,
} from "../../../native";
import { wait as realWait, whileBusy, type Wait } from "../../../flows/screenFlow";
import { joinPath } from "../../../lib/pathJoin";
import { reportFailure } from "../../../lib/reportFailure";
import type { BuildSettings } from "../../../stores/buildSettings";
import { pickGameFolder } from "../gameFolder";

/** The page holds the overlay this long before reading the settings. */
export const SETTINGS_WAIT_MS = 500;

export type SettingsDeps = {
  commands: {
    getDefaultSettings: typeof getDefaultSettings;
    getRecommendedRam: typeof getRecommendedRam;
    moveFromTo: typeof moveFromTo;
    openFolder: typeof openFolder;
    recursiveDelete: typeof recursiveDelete;
  };
  shell: {
    isAutostartEnabled: typeof isAutostartEnabled;
    enableAutostart: typeof enableAutostart;
    disableAutostart: typeof disableAutostart;
    pickFolder: typeof pickFolder;
  };
  wait: Wait;
};

export const settingsDeps: SettingsDeps = {
  commands: { getDefaultSettings, getRecommendedRam, moveFromTo, openFolder, recursiveDelete },
  shell: { isAutostartEnabled, enableAutostart, disableAutostart, pickFolder },
  wait: realWait,
};

export type SettingsView = {
  /** The settings record shown and kept by the page. */
  showSettings(settings: Settings): void;
  /** Reading ended without a record: the page has nothing to show. */
  showNothing(): void;
  showAutostart(enabled: boolean): void;
  /** The memory the game gets when the field is empty or 0. */
  showRecommendedRam(megabytes: number): void;
  showGameDir(gameDir: string): void;
  setFolderBusy(busy: boolean): void;
  setDeleteBusy(busy: boolean): void;
  /** Something the player must be told once (a damaged stored list was moved aside). */
  showStoreNotice(text: string): void;
};

/**
 * On entry, after the wait: the build's settings (read in the settings
 * queue, after every write asked before), whether the launcher starts with
 * the system, then the memory an empty field stands for.
 */
export async function enterSettings(
  deps: SettingsDeps,
  view: SettingsView,
  signal: AbortSignal,
  buildId: string,
  buildSettings: BuildSettings,
): Promise<void> {
  if (!(await deps.wait(SETTINGS_WAIT_MS, signal))) return;
  let settings: Settings | undefined;
  try {
    settings = await buildSettings.load(buildId, view.showStoreNotice);
  } finally {
    // A failed read must not leave the overlay over the whole window.
    if (!settings) view.showNothing();
  }
  if (!settings) return;
  view.showSettings(settings);
  view.showAutostart(await deps.shell.isAutostartEnabled());
  try {
    view.showRecommendedRam(await deps.commands.getRecommendedRam());
  } catch (reason) {
    reportFailure("Reading the recommended memory")(reason);
  }
}

/** Flips the start with the system from what the shell says now, not from what the box showed. */
export async function toggleAutostart(deps: SettingsDeps, view: SettingsView): Promise<void> {
  if (await deps.shell.isAutostartEnabled()) {
    await deps.shell.disableAutostart();
    view.showAutostart(false);
  } else {
    await deps.shell.enableAutostart();
    view.showAutostart(true);
  }
}

/**
 * Lets the player pick a folder; the build's folder becomes the picked one
 * + the build's id, is stored, and the game is moved there. Cancelling
 * changes nothing.
 */
export async function changeFolder(deps: SettingsDeps, view: SettingsView, buildId: string, buildSettings: BuildSettings): Promise<void> {
  await whileBusy(view.setFolderBusy, async () => {
    const changed = await pickGameFolder(deps.shell.pickFolder, buildSettings, buildId);
    if (!changed) return;
    view.showGameDir(changed.after.game_dir);
    await deps.commands.moveFromTo(changed.before.game_dir, changed.after.game_dir);
  });
}

export function openLogs(deps: SettingsDeps, gameDir: string): Promise<void> {
  return deps.commands.openFolder(joinPath(gameDir, "client", "logs"));
}

/** The configured defaults and the recommended memory, the folder kept; start with the system off. */
export async function resetSettings(
  deps: SettingsDeps,
  view: SettingsView,
  buildId: string,
  shown: Settings,
  buildSettings: BuildSettings,
): Promise<void> {
  const defaults = await deps.commands.getDefaultSettings();
  const ram = await deps.commands.getRecommendedRam();
  const reset: Settings = {
    game_dir: shown.game_dir,
    ram,
    debug: defaults.debug,
    network: { auto_update: defaults.network.auto_update, range_kb: defaults.network.range_kb },
  };
  view.showSettings(reset);
  try {
    await deps.shell.disableAutostart();
    view.showAutostart(false);
  } finally {
    // The reset settings are stored even when the shell could not switch the start off.
    await buildSettings.save(buildId, reset);
  }
}

/** Deletes the build's folder; its entry in "installed_clients" stays. */
export async function deleteGame(deps: SettingsDeps, view: SettingsView, gameDir: string): Promise<void> {
  await whileBusy(view.setDeleteBusy, () => deps.commands.recursiveDelete(gameDir));
}
