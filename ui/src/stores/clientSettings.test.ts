import { describe, expect, it } from "vitest";
import { answer, installFakeBridge } from "../test/fakeBridge";
import { outputOf, settingsOf } from "../test/records";
import { createBuildSettings } from "./buildSettings";
import { clientSettingsDeps, loadClientSettings, saveClientSettings } from "./clientSettings";
import { createSaveQueue } from "./saveQueue";

const defaults = { game_dir: "/home/anna/.quillstone", ram: 1024, debug: true, network: { auto_update: false, range_kb: 500 } };
const build = { ...outputOf("survival-2"), build: 7, dir_name: "survival" };
const other = { id: "other", build: 1, dir: "/games/other", settings: settingsOf("/games/other") };

function install(installed: unknown[] = [other]) {
  return installFakeBridge(
    { get_default_settings: answer(defaults), get_recommended_ram: answer(6144) },
    { persistent: { installed_clients: installed as never }, session: { outputs: [build] } },
  );
}

describe("loadClientSettings", () => {
  it("makes a build's first settings from the defaults and stores them; a second call yields them unchanged", async () => {
    const bridge = install();
    const made = { ...defaults, game_dir: "/home/anna/.quillstone/survival/survival-2", ram: 6144 };

    await expect(loadClientSettings(clientSettingsDeps, "survival-2")).resolves.toEqual(made);
    expect(bridge.persistent.get("installed_clients")).toEqual([
      other,
      { id: "survival-2", build: 7, dir: made.game_dir, settings: made },
    ]);

    bridge.persistent.set("installed_clients", [other, { id: "survival-2", build: 7, dir: "/x", settings: { ...made, ram: 2048 } }]);
    const writes = bridge.writes("persistent").length;
    await expect(loadClientSettings(clientSettingsDeps, "survival-2")).resolves.toEqual({ ...made, ram: 2048 });
    expect(bridge.writes("persistent").length).toBe(writes);
    expect(bridge.commandNames().filter((name) => name === "get_default_settings")).toHaveLength(1);
  });

  it("yields nothing and stores nothing for a build neither stored nor offered", async () => {
    const bridge = install();
    await expect(loadClientSettings(clientSettingsDeps, "gone")).resolves.toBeUndefined();
    expect(bridge.writes("persistent")).toEqual([]);
  });
});

describe("saveClientSettings", () => {
  it.each([
    ["replaces a stored build's settings and moves its folder", "other", [{ ...other, dir: "/new", settings: settingsOf("/new", 512) }]],
    ["adds an offered build", "survival-2", [other, { id: "survival-2", build: 7, dir: "/new", settings: settingsOf("/new", 512) }]],
    ["ignores a build not offered", "gone", [other]],
  ])("%s", async (_case, id, stored) => {
    const bridge = install();
    await saveClientSettings(clientSettingsDeps, id, settingsOf("/new", 512));
    expect(bridge.persistent.get("installed_clients")).toEqual(stored);
  });
});

describe("an entry of installed builds the page does not understand", () => {
  // Written by another launcher, say: the other builds' entries must not cost it, nor it them.
  const foreign = { id: "survival-2", build: 7, dir: "/games/s", settings: { game_dir: "/games/s", ram: "4G" } };

  it.each([
    ["making a new build's settings", () => loadClientSettings(clientSettingsDeps, "survival-2"), 1],
    ["saving a build's settings", () => saveClientSettings(clientSettingsDeps, "other", settingsOf("/new")), 0],
  ])("stays as stored when %s", async (_case, act, added) => {
    const bridge = install([other, foreign]);
    await act();
    const stored = bridge.persistent.get("installed_clients") as unknown[];
    expect(stored[0]).toEqual(foreign);
    expect(stored).toHaveLength(2 + added);
  });
});

describe("the settings queue", () => {
  it("runs each piece after the ones before have ended, failed ones too, and yields each result", async () => {
    const queue = createSaveQueue();
    const steps: string[] = [];
    let releaseFirst: () => void = () => undefined;
    const first = queue.run(
      () =>
        new Promise<string>((resolve) => {
          steps.push("first starts");
          releaseFirst = () => resolve("first");
        }),
    );
    const second = queue.run(async () => {
      steps.push("second starts");
      throw "second failed";
    });
    const third = queue.run(async () => {
      steps.push("third starts");
      return "third";
    });
    await Promise.resolve();
    expect(steps).toEqual(["first starts"]);
    releaseFirst();
    await expect(first).resolves.toBe("first");
    await expect(second).rejects.toBe("second failed");
    await expect(third).resolves.toBe("third");
    expect(steps).toEqual(["first starts", "second starts", "third starts"]);
  });

  it("keeps only the newest waiting write of a key while one runs, and answers every caller when it has run", async () => {
    const queue = createSaveQueue();
    const written: string[] = [];
    let releaseFirst: () => void = () => undefined;
    const write = (value: string) => async () => {
      written.push(value);
    };
    const first = queue.latest("a", () => new Promise<void>((resolve) => (releaseFirst = () => (written.push("a1"), resolve()))));
    // The first write is running from here.
    await Promise.resolve();
    const waiting = ["a2", "a3", "a4"].map((value) => queue.latest("a", write(value)));
    const other = queue.latest("b", write("b1"));
    const last = queue.latest("a", write("a5"));
    releaseFirst();
    await Promise.all([first, ...waiting, other, last]);
    expect(written).toEqual(["a1", "a5", "b1"]);
  });
});

describe("BuildSettings", () => {
  it("reads a build's settings after the writes asked before it", async () => {
    const bridge = install([{ id: "survival-2", build: 7, dir: "/games/s", settings: settingsOf("/games/s", 1024) }]);
    const settings = createBuildSettings();
    const saves = [2048, 3072, 4096].map((ram) => settings.save("survival-2", settingsOf("/games/s", ram)));
    await expect(settings.load("survival-2")).resolves.toEqual(settingsOf("/games/s", 4096));
    await Promise.all(saves);
    // The three records waiting for their turn came down to the newest.
    expect(bridge.writes("persistent")).toEqual(["installed_clients"]);
  });
});
