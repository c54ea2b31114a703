// What the main page does on entry, with its servers, the play button and
// the install dialog. The play flow itself is in playFlow.ts.
import {
  checkClientUpdates,
  getAvailableVolumeSpace,
  pauseDownload,
  pickFolder,
  ping,
  PlayState,
  type Output,
  type Settings,
} from "../../../native";
import { failureText } from "../../../lib/failureText";
import { reportFailure } from "../../../lib/reportFailure";
import type { BuildSettings } from "../../../stores/buildSettings";
import { stores as realStores, type Stores } from "../../../stores/storedValues";
import { pickGameFolder } from "../gameFolder";
import { setPlayState, type PlayView } from "./playFlow";
import { activeServers, defaultServer, serverEntries, type ServerEntry } from "./servers";

export type MainDeps = {
  stores: Stores;
  commands: {
    checkClientUpdates: typeof checkClientUpdates;
    getAvailableVolumeSpace: typeof getAvailableVolumeSpace;
    ping: typeof ping;
    pauseDownload: typeof pauseDownload;
  };
  shell: { pickFolder: typeof pickFolder };
};

export const mainDeps: MainDeps = {
  stores: realStores,
  commands: { checkClientUpdates, getAvailableVolumeSpace, ping, pauseDownload },
  shell: { pickFolder },
};

export type ServersView = {
  /** The entries for the picker, and the default server when one is reachable. */
  showServers(entries: ServerEntry[], selected: ServerEntry | undefined): void;
};

/** Why the page has no build to show, so it can say where the player can go. */
export type NoBuild = {
  /** Whether the player may open the library. */
  libAccess: boolean;
  /** The text of a failed read (a damaged stored list), when that was the cause. */
  failure: string | null;
};

export type MainEntryView = ServersView & {
  /** No build selected, none offered under that id, or no settings for it. */
  showNoBuild(why: NoBuild): void;
  showBuild(output: Output, settings: Settings): void;
  /** The game servers have been asked (or there are none): the selection is final for now. */
  serversSettled(): void;
  /** Sum of the build's file sizes, in bytes. */
  showRequiredSize(bytes: number): void;
  showFreeSpace(bytes: number): void;
  showInstallPath(path: string): void;
  showPlayState(state: PlayState): void;
  /** The build's events are followed from now on, and the page reports to play flows. */
  follow(buildId: string): void;
  /** Something the player must be told once (a damaged stored list was moved aside). */
  showStoreNotice(text: string): void;
};

const totalSize = (output: Output | undefined) => output?.files.reduce((sum, file) => sum + file.size, 0) ?? 0;

/** Free bytes where the game goes; 0 (nothing can be installed) when the system cannot say. */
async function freeSpace(deps: MainDeps, path: string): Promise<number> {
  try {
    return await deps.commands.getAvailableVolumeSpace(path);
  } catch (reason) {
    reportFailure("Reading the free space")(reason);
    return 0;
  }
}

/**
 * Entry: the selected build with its settings, servers, free space and state.
 * The settings are read in the launcher run's settings queue, after every
 * write asked before (a drag on the settings page just left).
 */
export async function enterMain(deps: MainDeps, view: MainEntryView, buildSettings: BuildSettings): Promise<void> {
  let shown = false;
  let failure: string | null = null;
  try {
    const selected = await deps.stores.read("selected_client");
    const outputs = await deps.stores.readSession("outputs");
    if (selected === "") return;
    const settings = await buildSettings.load(selected, view.showStoreNotice);
    const output = outputs.find((entry) => entry.id === selected);
    view.showRequiredSize(totalSize(output));
    if (!settings || !output) return;

    void refreshServers(deps, view, output)
      .catch(reportFailure("Asking the game servers"))
      .finally(() => view.serversSettled());
    view.showFreeSpace(await freeSpace(deps, settings.game_dir));
    view.showInstallPath(settings.game_dir);
    view.showBuild(output, settings);
    shown = true;

    view.showPlayState(await entryState(deps, output, settings));
    view.follow(output.id);
  } catch (reason) {
    failure = failureText(reason);
    throw reason;
  } finally {
    // Without a build the page says so instead of keeping the window behind the busy layer.
    if (!shown) view.showNoBuild({ libAccess: await libraryAccess(deps), failure });
  }
}

/** Whether the signed-in player may open the library; no when that cannot be told. */
async function libraryAccess(deps: MainDeps): Promise<boolean> {
  try {
    return (await deps.stores.readSession("session_account"))?.lib_access === true;
  } catch {
    return false;
  }
}

/** INSTALL (shown only) when no file is on disk, else the stored state; PLAY when that cannot be read. */
async function entryState(deps: MainDeps, output: Output, settings: Settings): Promise<PlayState> {
  try {
    const needed = await deps.commands.checkClientUpdates(output, settings, true);
    if (needed.length === output.files.length) return PlayState.INSTALL;
  } catch (reason) {
    reportFailure("The quick check")(reason);
  }
  try {
    return await deps.stores.readPlayState(output.id);
  } catch (reason) {
    // A button with no state would stay empty and disabled for good.
    reportFailure("Reading the play state")(reason);
    return PlayState.PLAY;
  }
}

/** Asks the active servers once and picks the default one. */
export async function refreshServers(deps: Pick<MainDeps, "commands">, view: ServersView, output: Output): Promise<void> {
  const servers = output.client_servers;
  if (servers.length === 0) return;
  const asked = activeServers(servers);
  let answers: Awaited<ReturnType<typeof ping>> = [];
  if (asked.length > 0) {
    try {
      answers = await deps.commands.ping(asked);
    } catch (reason) {
      // Every server then shows as unreachable; the player may still pick one.
      reportFailure("Asking the game servers")(reason);
    }
  }
  const entries = serverEntries(servers, answers);
  view.showServers(entries, defaultServer(entries));
}

/** During a download the button pauses it; the flow's client_update then ends with false. */
export async function pausePlay(deps: MainDeps, view: PlayView, buildId: string): Promise<void> {
  try {
    await deps.commands.pauseDownload(buildId);
  } finally {
    await setPlayState(deps, view, buildId, PlayState.PLAY);
  }
}

export type InstallFolderView = {
  showSettings(settings: Settings): void;
  showFreeSpace(bytes: number): void;
  showInstallPath(path: string): void;
};

/**
 * "Выбор папки": the build's folder becomes the picked one + the build's id,
 * stored at once; nothing is moved (nothing is installed yet).
 */
export async function chooseInstallFolder(deps: MainDeps, view: InstallFolderView, buildId: string, buildSettings: BuildSettings): Promise<void> {
  const changed = await pickGameFolder(deps.shell.pickFolder, buildSettings, buildId);
  if (!changed) return;
  const path = changed.after.game_dir;
  view.showSettings(changed.after);
  view.showFreeSpace(await freeSpace(deps, path));
  view.showInstallPath(path);
}
