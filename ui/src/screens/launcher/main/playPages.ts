// A play flow outlives the page that started it (the download goes on, the
// game starts when it ends). It reports to whichever main page shows its
// build now: the page attaches itself on entry and detaches when left. With
// no page attached the flow still stores its states; a page that comes back
// while the flow runs is brought to where the flow is.
//
// The registry also knows every running flow, so that a sign-out, an account
// switch or the window's close can stop them all, and the settings page can
// tell whether its build is busy. One registry lives per launcher run
// (`LauncherRuntimeProvider` in app/launcherRuntime.tsx).
import { PlayState, type Settings } from "../../../native";
import { reportFailure } from "../../../lib/reportFailure";
import type { PlayNotice, PlayRun, PlayView } from "./playFlow";

type Live = { playState: PlayState | undefined; held: boolean; busy: boolean };
type Run = { controller: AbortController; paused: boolean; done: Promise<void> };
type Slot = {
  page: PlayView | undefined;
  runs: Set<Run>;
  live: Live;
  /** How the last run ended, shown to a page that comes back; cleared by the next run, or when the runs are stopped. */
  notice: PlayNotice | null;
  watchers: Set<(running: boolean) => void>;
};

export type PlayPagesDeps = {
  /** The build's stored settings, for a flow whose pages are all gone. */
  loadSettings(buildId: string): Promise<Settings | undefined>;
};

export type PlayPages = {
  /** `page` shows the build from now on; the function returned detaches it. */
  attach(buildId: string, page: PlayView): () => void;
  /**
   * The view a flow started from `startedFrom` reports to: the page attached
   * for the build now, if any. The selected server comes from that page too,
   * or from `startedFrom` once no page shows the build; the settings then
   * come from the store, as the settings page may have changed them since.
   */
  viewFor(buildId: string, startedFrom: PlayView): PlayView;
  /** Runs a flow for the build; its failures are reported. */
  run(buildId: string, flow: (run: PlayRun) => Promise<void>): void;
  /** The player paused the build's download with the button. */
  markPaused(buildId: string): void;
  /**
   * Stops every running flow: none makes another call or sets another state.
   * How the last runs ended is forgotten: it belongs to the account leaving.
   */
  stopAll(): void;
  /** The builds with a running flow. */
  runningBuilds(): string[];
  /** Resolves once no flow runs. */
  settled(): Promise<void>;
  /** Whether a flow runs for the build, now and on every change; the function returned stops watching. */
  watch(buildId: string, listener: (running: boolean) => void): () => void;
};

const idle = (): Live => ({ playState: undefined, held: false, busy: false });

export function createPlayPages(deps: PlayPagesDeps): PlayPages {
  const slots = new Map<string, Slot>();
  const slot = (buildId: string): Slot => {
    let found = slots.get(buildId);
    if (!found) {
      found = { page: undefined, runs: new Set(), live: idle(), notice: null, watchers: new Set() };
      slots.set(buildId, found);
    }
    return found;
  };
  const allRuns = () => [...slots.values()].flatMap((target) => [...target.runs]);

  return {
    attach(buildId, page) {
      const target = slot(buildId);
      target.page = page;
      if (target.runs.size > 0) {
        const { playState, held, busy } = target.live;
        if (playState !== undefined) page.showPlayState(playState);
        page.holdButton(held);
        page.setBusy(busy);
      }
      if (target.notice !== null) page.showNotice(target.notice);
      return () => {
        if (target.page === page) target.page = undefined;
      };
    },
    viewFor(buildId, startedFrom) {
      const target = slot(buildId);
      const shown = () => target.page;
      return {
        showPlayState(state) {
          target.live.playState = state;
          shown()?.showPlayState(state);
        },
        holdButton(held) {
          target.live.held = held;
          shown()?.holdButton(held);
        },
        setBusy(busy) {
          target.live.busy = busy;
          shown()?.setBusy(busy);
        },
        showNotice(notice) {
          target.notice = notice;
          shown()?.showNotice(notice);
        },
        openInstallDialog: () => shown()?.openInstallDialog(),
        openConsole: () => shown()?.openConsole(),
        addConsoleLine: (line) => shown()?.addConsoleLine(line),
        watchProgress: () => shown()?.watchProgress(),
        async settings() {
          const page = shown();
          if (page) return page.settings();
          return (await deps.loadSettings(buildId)) ?? startedFrom.settings();
        },
        selectedServer: () => (shown() ?? startedFrom).selectedServer(),
      };
    },
    run(buildId, flow) {
      const target = slot(buildId);
      const controller = new AbortController();
      const entry: Run = { controller, paused: false, done: Promise.resolve() };
      target.runs.add(entry);
      if (target.runs.size === 1) target.watchers.forEach((listener) => listener(true));
      entry.done = flow({ signal: controller.signal, paused: () => entry.paused })
        .catch(reportFailure(`Play flow of ${buildId}`))
        .finally(() => {
          target.runs.delete(entry);
          if (target.runs.size > 0) return;
          target.live = idle();
          target.watchers.forEach((listener) => listener(false));
        });
    },
    markPaused(buildId) {
      for (const entry of slot(buildId).runs) entry.paused = true;
    },
    stopAll() {
      for (const entry of allRuns()) entry.controller.abort();
      for (const target of slots.values()) target.notice = null;
    },
    runningBuilds: () => [...slots.entries()].filter(([, target]) => target.runs.size > 0).map(([id]) => id),
    async settled() {
      for (let runs = allRuns(); runs.length > 0; runs = allRuns()) {
        await Promise.all(runs.map((entry) => entry.done));
      }
    },
    watch(buildId, listener) {
      const target = slot(buildId);
      target.watchers.add(listener);
      listener(target.runs.size > 0);
      return () => target.watchers.delete(listener);
    },
  };
}
