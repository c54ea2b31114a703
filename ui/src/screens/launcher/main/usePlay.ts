import { useMemo, useState, type RefObject } from "react";
import { PlayState, type Settings } from "../../../native";
import { useLauncherRuntime } from "../../../app/launcherRuntime";
import type { Deferred } from "../../../lib/deferred";
import { reportFailure } from "../../../lib/reportFailure";
import type { Shared } from "../../../lib/useShared";
import type { BuildEvents } from "../progress/buildEvents";
import type { GameConsoleState } from "../progress/GameConsoleLayer";
import { mainDeps, pausePlay } from "./mainFlows";
import { playDeps, runPlayFlow, setPlayState, type PlayNotice, type PlayView } from "./playFlow";
import { serverKey, type ServerEntry } from "./servers";

/** What the play button's flows read from the main page and show on it. */
export type PlayPageParts = {
  /** The page's settings record of the build shown. */
  settings: Shared<Settings | null>;
  selected: Shared<ServerEntry | undefined>;
  /** Resolves once the game servers have answered: a launch waits for the default server. */
  serversKnown: Deferred;
  gameConsole: GameConsoleState;
  /** The build's event subscriptions of this visit, once the build shows. */
  events: RefObject<BuildEvents | null>;
};

export type Play = {
  /** The state shown on the button; null until the page knows it. */
  playState: PlayState | null;
  showPlayState(state: PlayState): void;
  /** A flow holds the button disabled. */
  held: boolean;
  /** The full check runs: the busy layer is open. */
  checking: boolean;
  notice: PlayNotice | null;
  dialogOpen: boolean;
  /** What this page shows of the flows of its build (`plays.attach`). */
  pageView: PlayView;
  /** The play button: in PLAY or INSTALL runs the flow, in UPDATE pauses the download. */
  press(buildId: string): void;
  /** The install dialog's "Установить": every file downloaded, then the game. */
  install(buildId: string): void;
  /** The install dialog's "Отмена". */
  cancelInstall(buildId: string): void;
  /** Escape or a press beside the dialog: closes it, nothing else. */
  dismissDialog(): void;
};

/** The main page's play button, its flows and what they show on the page. */
export function usePlay({ settings, selected, serversKnown, gameConsole, events }: PlayPageParts): Play {
  const { plays } = useLauncherRuntime();
  const [playState, showPlayState] = useState<PlayState | null>(null);
  const [held, setHeld] = useState(false);
  const [checking, setChecking] = useState(false);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [notice, setNotice] = useState<PlayNotice | null>(null);
  const { open: openConsole, lines } = gameConsole;

  const pageView = useMemo<PlayView>(
    () => ({
      showPlayState,
      holdButton: setHeld,
      setBusy: setChecking,
      openInstallDialog: () => setDialogOpen(true),
      openConsole,
      addConsoleLine: (line) => lines.add(line),
      watchProgress: () => events.current?.followProgress(),
      showNotice: setNotice,
      settings: async () => {
        const record = settings.get();
        if (!record) throw new Error("no build is shown");
        return record;
      },
      selectedServer: async () => {
        await serversKnown.promise;
        const entry = selected.get();
        return entry ? serverKey(entry.clientInfo) : null;
      },
    }),
    [openConsole, lines, events, settings, selected, serversKnown],
  );

  const play = (buildId: string, force: boolean) => {
    const view = plays.viewFor(buildId, pageView);
    // Held at once: until the flow starts, a second press must not pause what has not begun.
    view.holdButton(true);
    plays.run(buildId, async (run) => {
      if (!force) await setPlayState(playDeps, view, buildId, PlayState.UPDATE);
      await runPlayFlow(playDeps, view, buildId, force, run);
    });
  };

  return {
    playState,
    showPlayState,
    held,
    checking,
    notice,
    dialogOpen,
    pageView,
    press(buildId) {
      if (!settings.get()) return;
      if (playState === PlayState.UPDATE) {
        plays.markPaused(buildId);
        void pausePlay(mainDeps, plays.viewFor(buildId, pageView), buildId).catch(reportFailure("Pausing the download"));
      } else if (playState === PlayState.PLAY || playState === PlayState.INSTALL) {
        play(buildId, false);
      }
    },
    install(buildId) {
      setDialogOpen(false);
      play(buildId, true);
    },
    cancelInstall(buildId) {
      setDialogOpen(false);
      void setPlayState(playDeps, plays.viewFor(buildId, pageView), buildId, PlayState.INSTALL);
    },
    dismissDialog: () => setDialogOpen(false),
  };
}
