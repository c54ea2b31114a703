import { describe, expect, it } from "vitest";
import { PlayState } from "../../../native";
import { settingsOf } from "../../../test/records";
import type { PlayView } from "./playFlow";
import { createPlayPages } from "./playPages";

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
    settings: () => settingsOf(`/games/${name}`),
    selectedServer: () => server,
  };
  return { view, shown };
}

describe("playPages", () => {
  it("sends a flow's report to the page showing the build now, and catches a page up on entry", async () => {
    const pages = createPlayPages();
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
    // With no page shown the flow asks the page it was started from.
    expect(flowView.settings().game_dir).toBe("/games/first");
    expect(flowView.selectedServer()).toBe("a.example:1");

    const second = page("second", "b.example:2");
    pages.attach("b", second.view);
    expect(second.shown).toEqual([`state ${PlayState.UPDATE}`, "hold", "busy"]);
    flowView.setBusy(false);
    expect(flowView.selectedServer()).toBe("b.example:2");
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
    const pages = createPlayPages();
    const a = page("a");
    pages.attach("a", a.view);
    pages.viewFor("b", page("b").view).showPlayState(PlayState.LAUNCHED);
    expect(a.shown).toEqual([]);
  });
});
