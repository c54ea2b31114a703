// The play button's flow: fetch the catalogue again, check the build's
// files, then install, download or start the game. It is not tied to the
// page: it goes on after the page is left and stores every state it sets.
import {
  checkClientUpdates,
  clientUpdate,
  getOutputs,
  PlayState,
  startGame,
  type FileRequest,
  type Output,
  type PlayerProfile,
  type Settings,
} from "../../../native";
import { whileBusy } from "../../../flows/screenFlow";
import { reportFailure } from "../../../lib/reportFailure";
import { stores as realStores, type Stores } from "../../../stores/storedValues";

export type PlayDeps = {
  stores: Stores;
  commands: {
    getOutputs: typeof getOutputs;
    checkClientUpdates: typeof checkClientUpdates;
    clientUpdate: typeof clientUpdate;
    startGame: typeof startGame;
  };
};

export const playDeps: PlayDeps = {
  stores: realStores,
  commands: { getOutputs, checkClientUpdates, clientUpdate, startGame },
};

/** What the flow shows on the page and asks of it. */
export type PlayView = {
  showPlayState(state: PlayState): void;
  /** The flow holds the play button disabled (true) or lets it go (false). */
  holdButton(held: boolean): void;
  /** The busy layer over the window, for the full check. */
  setBusy(busy: boolean): void;
  openInstallDialog(): void;
  /** Opens the game console and clears its lines. */
  openConsole(): void;
  addConsoleLine(line: string): void;
  /** Makes sure the page follows the build's "progress_" events. */
  watchProgress(): void;
  /** The page's settings record for the build. */
  settings(): Settings;
  /** The selected server as addr + ":" + port, or null when none is selected. */
  selectedServer(): string | null;
};

/** Shows the state and stores it under the build's id; a failed store is only reported. */
export async function setPlayState(deps: Pick<PlayDeps, "stores">, view: PlayView, buildId: string, state: PlayState): Promise<void> {
  view.showPlayState(state);
  try {
    await deps.stores.writePlayState(buildId, state);
  } catch (reason) {
    reportFailure(`Storing the play state of ${buildId}`)(reason);
  }
}

const hasEveryFile = (list: readonly FileRequest[], output: Output) => list.length === output.files.length;

/**
 * One pass from a press (or a finished download): true when the files
 * arrived and the build must be checked again.
 */
async function playOnce(deps: PlayDeps, view: PlayView, buildId: string, force: boolean): Promise<boolean> {
  const { stores, commands } = deps;
  view.holdButton(true);
  const profile = await stores.readSession("session_account");
  const output = profile ? await freshBuild(deps, profile, buildId) : undefined;
  if (!profile || !output) {
    // Without a player or a build offered any more there is nothing to check or start.
    view.holdButton(false);
    await setPlayState(deps, view, buildId, PlayState.PLAY);
    return false;
  }

  const settings = view.settings();
  const needed = await whileBusy(view.setBusy, () => commands.checkClientUpdates(output, settings, false));

  if (hasEveryFile(needed, output) && !force) {
    await setPlayState(deps, view, buildId, PlayState.INSTALL);
    view.openInstallDialog();
    view.holdButton(false);
    return false;
  }

  if (needed.length > 0) {
    await setPlayState(deps, view, buildId, PlayState.UPDATE);
    // From here the button pauses the download.
    view.holdButton(false);
    view.watchProgress();
    // False: paused (the pause set PLAY) or failed (UPDATE stays, the next press pauses).
    return commands.clientUpdate(output, settings, profile.token, needed);
  }

  const server = view.selectedServer();
  if (server !== null) {
    if (settings.debug) view.openConsole();
    await setPlayState(deps, view, buildId, PlayState.LAUNCHED);
    view.addConsoleLine(`Selected server: ${server}`);
    view.addConsoleLine(`Selected user: ${profile.username}`);
    try {
      await commands.startGame(output, settings, profile, server);
    } catch (reason) {
      reportFailure(`Starting ${buildId}`)(reason);
    }
  }
  // Whether the game ran or not, the build can be played again.
  view.holdButton(false);
  await setPlayState(deps, view, buildId, PlayState.PLAY);
  return false;
}

/** The catalogue fetched again and stored; the build's fresh copy, if it is still offered. */
async function freshBuild(deps: PlayDeps, profile: PlayerProfile, buildId: string): Promise<Output | undefined> {
  const outputs = await deps.commands.getOutputs(profile.token);
  await deps.stores.writeSession("outputs", outputs);
  return outputs.find((output) => output.id === buildId);
}

/**
 * Runs the play flow for the build: `force` downloads every file even when
 * none is on disk (the install dialog's "Установить"). A failed call ends
 * the flow with the button enabled and the state PLAY, so the player can
 * press again.
 */
export async function runPlayFlow(deps: PlayDeps, view: PlayView, buildId: string, force = false): Promise<void> {
  try {
    for (let forced = force; await playOnce(deps, view, buildId, forced); forced = false) {
      // The download finished: check again, then start the game.
    }
  } catch (reason) {
    reportFailure(`Play flow of ${buildId}`)(reason);
    view.holdButton(false);
    await setPlayState(deps, view, buildId, PlayState.PLAY);
  }
}
