import { describe, expect, it } from "vitest";
import { PlayState } from "../../../native";
import { settingsOf } from "../../../test/records";
import type { PlayView } from "./playFlow";
import { createPlayPages } from "./playPages";

const pagesWithStore = () => createPlayPages({ loadSettings: async (buildId) => settingsOf(`/stored/${buildId}`) });

function page(name: string, server: string | null = null) {
  const shown: string[] = [];
  const view: PlayView = {
    showPlayState: (state) => shown.push(`state ${state}`),
    holdButton: (held) => shown.push(held ? "hold" : "release"),
    setBusy: (busy) => shown.push(busy ? "busy" : "idle"),
    openInstallDialog: () => shown.push("install dialog"),
    openConsole: () => shown.push("console"),
    addConsoleLine: (line) => shown.push(`line ${line}`),
    watchProgress: () => shown.push("watch progress"),
    showNotice: (notice) => shown.push(`notice ${notice?.text ?? "none"}`),
    settings: async () => settingsOf(`/games/${name}`),
    selectedServer: async () => server,
  };
  return { view, shown };
}

describe("playPages", () => {
  it("sends a flow's report to the page showing the build now, and catches a page up on entry", async () => {
    const pages = pagesWithStore();
    const first = page("first", "a.example:1");
    const detachFirst = pages.attach("b", first.view);
    const flowView = pages.viewFor("b", first.view);
    let finish: () => void = () => undefined;
    pages.run("b", () => new Promise<void>((resolve) => (finish = resolve)));

    flowView.holdButton(true);
    flowView.setBusy(true);
    flowView.showPlayState(PlayState.UPDATE);
    detachFirst();
    flowView.addConsoleLine("lost with the page");
    // With no page shown the flow reads the build's stored settings (the settings page may have
    // changed them), and the server chosen on the page it was started from.
    expect((await flowView.settings()).game_dir).toBe("/stored/b");
    await expect(flowView.selectedServer()).resolves.toBe("a.example:1");

    const second = page("second", "b.example:2");
    pages.attach("b", second.view);
    expect(second.shown).toEqual([`state ${PlayState.UPDATE}`, "hold", "busy"]);
    flowView.setBusy(false);
    await expect(flowView.selectedServer()).resolves.toBe("b.example:2");
    expect((await flowView.settings()).game_dir).toBe("/games/second");
    expect(first.shown).toEqual(["hold", "busy", `state ${PlayState.UPDATE}`]);
    expect(second.shown.at(-1)).toBe("idle");

    finish();
    await Promise.resolve();
    await Promise.resolve();
    const third = page("third");
    pages.attach("b", third.view);
    // Nothing runs any more: the page shows what it read itself.
    expect(third.shown).toEqual([]);
  });

  it("keeps builds apart", () => {
    const pages = pagesWithStore();
    const a = page("a");
    pages.attach("a", a.view);
    pages.viewFor("b", page("b").view).showPlayState(PlayState.LAUNCHED);
    expect(a.shown).toEqual([]);
  });
});

describe("playPages runs", () => {
  it("stops every run, tells watchers and the close when they have ended, and marks a pause on its build only", async () => {
    const pages = pagesWithStore();
    const seen: string[] = [];
    pages.watch("a", (running) => seen.push(`a ${running}`));
    const runs: { signal: AbortSignal; paused(): boolean }[] = [];
    const ends: (() => void)[] = [];
    for (const id of ["a", "b"]) {
      pages.run(id, (run) => {
        runs.push(run);
        return new Promise<void>((resolve) => ends.push(resolve));
      });
    }
    expect(pages.runningBuilds()).toEqual(["a", "b"]);
    pages.markPaused("b");
    expect(runs.map((run) => run.paused())).toEqual([false, true]);

    let settled = false;
    void pages.settled().then(() => (settled = true));
    pages.stopAll();
    expect(runs.map((run) => run.signal.aborted)).toEqual([true, true]);
    ends[0]?.();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(settled).toBe(false);
    expect(seen).toEqual(["a false", "a true", "a false"]);
    ends[1]?.();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(settled).toBe(true);
    expect(pages.runningBuilds()).toEqual([]);
  });

  it("shows how the last run ended to a page that comes back, until the next run clears it", () => {
    const pages = pagesWithStore();
    const view = pages.viewFor("a", page("gone").view);
    view.showNotice({ text: "Не удалось", failure: true });
    const back = page("back");
    pages.attach("a", back.view);
    expect(back.shown).toEqual(["notice Не удалось"]);
    view.showNotice(null);
    const again = page("again");
    pages.attach("a", again.view);
    expect(again.shown).toEqual([]);
  });

  it("forgets how the last runs ended when the runs are stopped: the next account does not see it", () => {
    const pages = pagesWithStore();
    pages.viewFor("a", page("gone").view).showNotice({ text: "Не удалось", failure: true });
    pages.stopAll();
    const next = page("next account");
    pages.attach("a", next.view);
    expect(next.shown).toEqual([]);
  });
});
