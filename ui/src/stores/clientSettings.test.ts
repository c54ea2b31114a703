import { describe, expect, it } from "vitest";
import { answer, installFakeBridge } from "../test/fakeBridge";
import { outputOf, settingsOf } from "../test/records";
import { clientSettingsDeps, loadClientSettings, saveClientSettings } from "./clientSettings";
import { damagedListText } from "./storedValues";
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

describe("a damaged list of installed builds", () => {
  // One entry without its shape: the other builds' entries must survive it.
  const damaged = [other, { id: "survival-2", build: 7, dir: "/games/s", settings: { game_dir: "/games/s", ram: "4G" } }];

  it.each([
    ["loading a build's settings", () => loadClientSettings(clientSettingsDeps, "survival-2")],
    ["loading a new build's settings", () => loadClientSettings(clientSettingsDeps, "new-build")],
    ["saving a build's settings", () => saveClientSettings(clientSettingsDeps, "survival-2", settingsOf("/games/s"))],
  ])("fails %s with its text and writes nothing over it", async (_case, act) => {
    const bridge = install(damaged);
    await expect(act()).rejects.toBe(damagedListText("installed_clients"));
    expect(bridge.writes("persistent")).toEqual([]);
    expect(bridge.persistent.get("installed_clients")).toEqual(damaged);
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
});
