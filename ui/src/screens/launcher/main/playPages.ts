// A play flow outlives the page that started it (the download goes on, the
// game starts when it ends). It reports to whichever main page shows its
// build now: the page attaches itself on entry and detaches when left. With
// no page attached the flow still stores its states; a page that comes back
// while the flow runs is brought to where the flow is.
import { PlayState } from "../../../native";
import { reportFailure } from "../../../lib/reportFailure";
import type { PlayView } from "./playFlow";

type Live = { playState: PlayState | undefined; held: boolean; busy: boolean };
type Slot = { page: PlayView | undefined; flows: number; live: Live };

export type PlayPages = {
  /** `page` shows the build from now on; the function returned detaches it. */
  attach(buildId: string, page: PlayView): () => void;
  /**
   * The view a flow started from `startedFrom` reports to: the page attached
   * for the build now, if any. The page's records it asks for (settings,
   * selected server) come from that page too, or from `startedFrom` once no
   * page shows the build.
   */
  viewFor(buildId: string, startedFrom: PlayView): PlayView;
  /** Runs a flow for the build; its failures are reported. */
  run(buildId: string, flow: () => Promise<void>): void;
};

export function createPlayPages(): PlayPages {
  const slots = new Map<string, Slot>();
  const slot = (buildId: string): Slot => {
    let found = slots.get(buildId);
    if (!found) {
      found = { page: undefined, flows: 0, live: { playState: undefined, held: false, busy: false } };
      slots.set(buildId, found);
    }
    return found;
  };

  return {
    attach(buildId, page) {
      const target = slot(buildId);
      target.page = page;
      if (target.flows > 0) {
        const { playState, held, busy } = target.live;
        if (playState !== undefined) page.showPlayState(playState);
        page.holdButton(held);
        page.setBusy(busy);
      }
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
        openInstallDialog: () => shown()?.openInstallDialog(),
        openConsole: () => shown()?.openConsole(),
        addConsoleLine: (line) => shown()?.addConsoleLine(line),
        watchProgress: () => shown()?.watchProgress(),
        settings: () => (shown() ?? startedFrom).settings(),
        selectedServer: () => (shown() ?? startedFrom).selectedServer(),
      };
    },
    run(buildId, flow) {
      const target = slot(buildId);
      target.flows += 1;
      void flow()
        .catch(reportFailure(`Play flow of ${buildId}`))
        .finally(() => {
          target.flows -= 1;
          if (target.flows === 0) target.live = { playState: undefined, held: false, busy: false };
        });
    },
  };
}

/** The main pages of this launcher run. */
export const playPages = createPlayPages();
