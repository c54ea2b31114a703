import { describe, expect, it } from "vitest";
import { PlayState, type FileMeta, type Output, type Settings } from "../../../native";
import { answer, fail, installFakeBridge, type FakeCommand } from "../../../test/fakeBridge";
import { outputOf, profileOf, settingsOf } from "../../../test/records";
import { playDeps, runPlayFlow, type PlayView } from "./playFlow";

const ID = "main-1";
const file = (name: string): FileMeta => ({ download_path: `../output/${ID}/${name}`, size: 10, md5: [], name });
const build: Output = { ...outputOf(ID), files: [file("a.jar"), file("b.jar")] };
const anna = profileOf("Anna");
const stateNames = Object.fromEntries(Object.entries(PlayState).map(([name, value]) => [value, name]));

/** A page that writes down what the flow shows and asks, in order. */
function recordingView(settings: Settings, server: string | null = "play.example:25565") {
  const shown: string[] = [];
  const view: PlayView = {
    showPlayState: (state) => shown.push(`state ${stateNames[state]}`),
    holdButton: (held) => shown.push(held ? "hold" : "release"),
    setBusy: (busy) => shown.push(busy ? "busy" : "idle"),
    openInstallDialog: () => shown.push("install dialog"),
    openConsole: () => shown.push("console"),
    addConsoleLine: (line) => shown.push(`line ${line}`),
    watchProgress: () => shown.push("watch progress"),
    settings: () => settings,
    selectedServer: () => server,
  };
  return { view, shown };
}

/** check_client_updates answers these lists, one per call. */
function checks(...lists: [string, number][][]): FakeCommand {
  let call = 0;
  return () => lists[call++] ?? [];
}

function run(commands: Record<string, FakeCommand>, options: { force?: boolean; settings?: Settings; server?: string | null; outputs?: Output[] } = {}) {
  const bridge = installFakeBridge(
    { get_outputs: answer(options.outputs ?? [build]), start_game: answer(true), ...commands },
    { session: { session_account: anna, outputs: [build] } },
  );
  const { view, shown } = recordingView(options.settings ?? settingsOf("/games/main-1"), options.server);
  const done = runPlayFlow(playDeps, view, ID, options.force ?? false);
  const stored = () => bridge.calls.filter((call) => call.command === "set_storage_value" && call.args?.name === ID).map((call) => stateNames[call.args?.value as number]);
  const commandsCalled = () => bridge.commandNames().filter((name) => !name.endsWith("_value"));
  return { bridge, shown, done, stored, commandsCalled };
}

const allFiles: [string, number][] = [
  [`../output/${ID}/a.jar`, 10],
  [`../output/${ID}/b.jar`, 10],
];
const oneFile: [string, number][] = [[`../output/${ID}/b.jar`, 10]];

describe("runPlayFlow", () => {
  it("with nothing on disk opens the install dialog instead of downloading", async () => {
    const { shown, done, stored, commandsCalled, bridge } = run({ check_client_updates: checks(allFiles) });
    await done;
    expect(shown).toEqual(["hold", "busy", "idle", "state INSTALL", "install dialog", "release"]);
    expect(stored()).toEqual(["INSTALL"]);
    expect(commandsCalled()).toEqual(["get_outputs", "check_client_updates"]);
    // The fresh catalogue is stored and the full check looks at every file.
    expect(bridge.session.get("outputs")).toEqual([build]);
    expect(bridge.calls.find((call) => call.command === "check_client_updates")?.args).toEqual({
      output: build,
      settings: settingsOf("/games/main-1"),
      fastest: false,
    });
  });

  it("downloads what is missing, checks again and starts the game on the selected server", async () => {
    const debug = { ...settingsOf("/games/main-1"), debug: true };
    const { shown, done, stored, commandsCalled, bridge } = run(
      { check_client_updates: checks(oneFile, []), client_update: answer(true) },
      { settings: debug },
    );
    await done;
    expect(shown).toEqual([
      "hold", "busy", "idle", "state UPDATE", "release", "watch progress",
      "hold", "busy", "idle", "console", "state LAUNCHED",
      "line Selected server: play.example:25565", "line Selected user: Anna",
      "release", "state PLAY",
    ]);
    expect(stored()).toEqual(["UPDATE", "LAUNCHED", "PLAY"]);
    expect(commandsCalled()).toEqual(["get_outputs", "check_client_updates", "client_update", "get_outputs", "check_client_updates", "start_game"]);
    expect(bridge.calls.find((call) => call.command === "client_update")?.args).toEqual({ output: build, settings: debug, token: anna.token, files: oneFile });
    expect(bridge.calls.find((call) => call.command === "start_game")?.args).toEqual({
      output: build,
      settings: debug,
      profile: anna,
      selectedServerAndPort: "play.example:25565",
    });
  });

  it("forced from the install dialog downloads every file", async () => {
    const { done, stored, commandsCalled } = run({ check_client_updates: checks(allFiles, []), client_update: answer(true) }, { force: true });
    await done;
    expect(stored()).toEqual(["UPDATE", "LAUNCHED", "PLAY"]);
    expect(commandsCalled()).toContain("client_update");
  });

  it("ends when the download answers false: paused or failed, the state stays as it is", async () => {
    const { shown, done, stored, commandsCalled } = run({ check_client_updates: checks(oneFile), client_update: answer(false) });
    await done;
    expect(shown.at(-1)).toBe("watch progress");
    expect(stored()).toEqual(["UPDATE"]);
    expect(commandsCalled()).toEqual(["get_outputs", "check_client_updates", "client_update"]);
  });

  it.each([
    ["a debug launch opens the console first", true, ["console", "state LAUNCHED", "line Selected server: play.example:25565", "line Selected user: Anna"]],
    ["without debug the lines are collected, the console stays shut", false, ["state LAUNCHED", "line Selected server: play.example:25565", "line Selected user: Anna"]],
  ])("%s", async (_case, debugOn, launch) => {
    const { shown, done } = run({ check_client_updates: checks([]) }, { settings: { ...settingsOf("/g"), debug: debugOn } });
    await done;
    expect(shown.slice(3, -2)).toEqual(launch);
  });

  it("without a selected server does not start the game and shows PLAY", async () => {
    const { done, stored, commandsCalled } = run({ check_client_updates: checks([]) }, { server: null });
    await done;
    expect(stored()).toEqual(["PLAY"]);
    expect(commandsCalled()).not.toContain("start_game");
  });

  it("ends with the button enabled and PLAY when the fresh catalogue no longer holds the build", async () => {
    const { shown, done, stored, commandsCalled } = run({}, { outputs: [outputOf("other")] });
    await done;
    expect(shown).toEqual(["hold", "release", "state PLAY"]);
    expect(stored()).toEqual(["PLAY"]);
    expect(commandsCalled()).toEqual(["get_outputs"]);
  });

  it.each([
    ["the full check fails", { check_client_updates: fail("Disk gone") }],
    ["start_game fails", { check_client_updates: checks([]), start_game: fail("invalid args") }],
  ])("closes the busy layer and ends with PLAY when %s", async (_case, commands) => {
    const { shown, done, stored } = run(commands);
    await done;
    expect(shown.filter((step) => step === "busy").length).toBe(shown.filter((step) => step === "idle").length);
    expect(shown.slice(-2)).toEqual(["release", "state PLAY"]);
    expect(stored().at(-1)).toBe("PLAY");
  });
});
