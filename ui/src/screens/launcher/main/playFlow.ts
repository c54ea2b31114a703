// The play button's flow: fetch the catalogue again, check the build's
// files, then install, download or start the game. It is not tied to the
// page: it goes on after the page is left and stores every state it sets.
// It ends in a state the player can act on whatever the native side or the
// server answers: at most one download per press, a banner when the build
// could not be brought up to date, and nothing more once its run is stopped.
// A download that failed leaves the state at UPDATE, as the state table has
// it: the next press pauses (PLAY), the one after it checks again.
import {
  checkClientUpdates,
  clientUpdate,
  getOutputs,
  getRecommendedRam,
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
    getRecommendedRam: typeof getRecommendedRam;
  };
};

export const playDeps: PlayDeps = {
  stores: realStores,
  commands: { getOutputs, checkClientUpdates, clientUpdate, startGame, getRecommendedRam },
};

/** Shown when a download ended without the build being whole: failed, or the server's files and catalogue disagree. */
export const NOT_UPDATED_TEXT = "Не удалось обновить сборку. Попробуйте ещё раз позже.";
/** Shown when the build is whole but has no game server at all. */
export const NO_SERVERS_TEXT = "У сборки нет серверов: игру нельзя запустить.";
/** Shown when the build is whole but no server is chosen (none answered and none was picked). */
export const NO_SERVER_CHOSEN_TEXT = "Выберите сервер в списке, чтобы начать игру.";

/** How a flow ended, for the player: a failure (shown under "Ошибка!") or a plain notice. */
export type PlayNotice = { text: string; failure: boolean };
const failed = (text: string): PlayNotice => ({ text, failure: true });
const noted = (text: string): PlayNotice => ({ text, failure: false });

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
  /** How the flow ended, for the player; null hides it. */
  showNotice(notice: PlayNotice | null): void;
  /** The build's settings record as it is now. */
  settings(): Promise<Settings>;
  /**
   * The selected server as addr + ":" + port, or null when none is selected;
   * answered once the game servers have been asked.
   */
  selectedServer(): Promise<string | null>;
};

/** One run of the flow: stopped when the player's account leaves or the window closes; paused by the button. */
export type PlayRun = {
  readonly signal: AbortSignal;
  /** True once the player paused this run's download with the button. */
  paused(): boolean;
};

/** A run nobody stops (tests, and flows outside the registry). */
export const freeRun = (): PlayRun => ({ signal: new AbortController().signal, paused: () => false });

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

/** The game cannot start with no memory: an empty or zero field means the recommended amount. */
async function launchSettings(deps: PlayDeps, settings: Settings): Promise<Settings> {
  if (settings.ram > 0) return settings;
  return { ...settings, ram: await deps.commands.getRecommendedRam() };
}

type Pass = { force: boolean; afterDownload: boolean };

/**
 * One pass from a press (or a finished download): true when the files
 * arrived and the build must be checked again.
 */
async function playOnce(deps: PlayDeps, view: PlayView, buildId: string, run: PlayRun, pass: Pass): Promise<boolean> {
  const { stores, commands } = deps;
  const stopped = () => run.signal.aborted;
  const end = async (state: PlayState, notice: PlayNotice | null = null) => {
    view.holdButton(false);
    await setPlayState(deps, view, buildId, state);
    if (notice !== null) view.showNotice(notice);
    return false;
  };

  view.holdButton(true);
  const profile = await stores.readSession("session_account");
  if (stopped()) return false;
  const output = profile ? await freshBuild(deps, profile, buildId, run) : undefined;
  if (stopped()) return false;
  // Without a player or a build offered any more there is nothing to check or start.
  if (!profile || !output) return end(PlayState.PLAY);

  const settings = await view.settings();
  const needed = await whileBusy(view.setBusy, () => commands.checkClientUpdates(output, settings, false));
  if (stopped()) return false;

  // The download said every file arrived, yet some are still wanted (a server whose files and
  // catalogue disagree, a disk that loses them): fetching again would never end.
  if (pass.afterDownload && needed.length > 0) return end(PlayState.PLAY, failed(NOT_UPDATED_TEXT));

  if (hasEveryFile(needed, output) && !pass.force) {
    await setPlayState(deps, view, buildId, PlayState.INSTALL);
    view.openInstallDialog();
    view.holdButton(false);
    return false;
  }

  if (needed.length > 0) {
    await setPlayState(deps, view, buildId, PlayState.UPDATE);
    if (stopped()) return false;
    // From here the button pauses the download.
    view.holdButton(false);
    view.watchProgress();
    const arrived = await commands.clientUpdate(output, settings, profile.token, needed);
    if (stopped()) return false;
    if (arrived) return true;
    // Paused: the pause has shown PLAY. Failed: the state stays UPDATE (the next press pauses, the
    // one after it checks again) and the player learns why; nothing downloads without a press.
    if (!run.paused()) view.showNotice(failed(NOT_UPDATED_TEXT));
    return false;
  }

  const server = await view.selectedServer();
  if (stopped()) return false;
  if (server === null) return end(PlayState.PLAY, noted(output.client_servers.length === 0 ? NO_SERVERS_TEXT : NO_SERVER_CHOSEN_TEXT));

  const launch = await launchSettings(deps, settings);
  if (stopped()) return false;
  if (launch.debug) view.openConsole();
  await setPlayState(deps, view, buildId, PlayState.LAUNCHED);
  view.addConsoleLine(`Selected server: ${server}`);
  view.addConsoleLine(`Selected user: ${profile.username}`);
  if (stopped()) return false;
  try {
    await commands.startGame(output, launch, profile, server);
  } catch (reason) {
    reportFailure(`Starting ${buildId}`)(reason);
  }
  // Stopped while the game ran: whoever stopped the run has set the states already.
  if (stopped()) return false;
  // Whether the game ran or not, the build can be played again.
  return end(PlayState.PLAY);
}

/** The catalogue fetched again and stored; the build's fresh copy, if it is still offered. */
async function freshBuild(deps: PlayDeps, profile: PlayerProfile, buildId: string, run: PlayRun): Promise<Output | undefined> {
  const outputs = await deps.commands.getOutputs(profile.token);
  // A stopped run's account has left: its catalogue must not replace the next one's.
  if (run.signal.aborted) return undefined;
  await deps.stores.writeSession("outputs", outputs);
  return outputs.find((output) => output.id === buildId);
}

/**
 * Runs the play flow for the build: `force` downloads every file even when
 * none is on disk (the install dialog's "Установить"). After a download that
 * answered true the build is checked once more, never downloaded a second
 * time. A failed call ends the flow with the button enabled and the state
 * PLAY, so the player can press again. A stopped run makes no further call
 * and sets no state: whoever stopped it has set the states already.
 */
export async function runPlayFlow(deps: PlayDeps, view: PlayView, buildId: string, force = false, run: PlayRun = freeRun()): Promise<void> {
  view.showNotice(null);
  try {
    if (await playOnce(deps, view, buildId, run, { force, afterDownload: false })) {
      await playOnce(deps, view, buildId, run, { force: false, afterDownload: true });
    }
  } catch (reason) {
    reportFailure(`Play flow of ${buildId}`)(reason);
    if (!run.signal.aborted) {
      view.holdButton(false);
      await setPlayState(deps, view, buildId, PlayState.PLAY);
    }
  }
}
