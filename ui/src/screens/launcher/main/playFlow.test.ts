import { describe, expect, it } from "vitest";
import { PlayState, type FileMeta, type Output, type Settings } from "../../../native";
import { answer, fail, installFakeBridge, type FakeCommand } from "../../../test/fakeBridge";
import { outputOf, profileOf, settingsOf } from "../../../test/records";
import { NO_SERVER_CHOSEN_TEXT, NO_SERVERS_TEXT, NOT_UPDATED_TEXT, playDeps, runPlayFlow, type PlayRun, type PlayView } from "./playFlow";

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
    showNotice: (notice) => {
      if (notice !== null) shown.push(`${notice.failure ? "failure" : "notice"} ${notice.text}`);
    },
    settings: async () => settings,
    selectedServer: async () => server,
  };
  return { view, shown };
}

/** check_client_updates answers these lists, one per call. */
function checks(...lists: [string, number][][]): FakeCommand {
  let call = 0;
  return () => lists[call++] ?? [];
}

type RunOptions = { force?: boolean; settings?: Settings; server?: string | null; outputs?: Output[]; run?: PlayRun };

function run(commands: Record<string, FakeCommand>, options: RunOptions = {}) {
  const bridge = installFakeBridge(
    { get_outputs: answer(options.outputs ?? [build]), start_game: answer(true), get_recommended_ram: answer(6144), ...commands },
    { session: { session_account: anna, outputs: [build] } },
  );
  const { view, shown } = recordingView(options.settings ?? settingsOf("/games/main-1"), options.server);
  const done = runPlayFlow(playDeps, view, ID, options.force ?? false, options.run);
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

  it.each([
    ["paused by the button: the pause has shown PLAY, nothing more", true, ["UPDATE"], ["watch progress"]],
    ["failed: UPDATE stays, with the banner, so the next press pauses", false, ["UPDATE"], ["watch progress", `failure ${NOT_UPDATED_TEXT}`]],
  ])("a download that answers false, %s", async (_case, paused, states, last) => {
    const pausedRun: PlayRun = { signal: new AbortController().signal, paused: () => paused };
    const { shown, done, stored, commandsCalled } = run({ check_client_updates: checks(oneFile), client_update: answer(false) }, { run: pausedRun });
    await done;
    expect(shown.slice(-last.length)).toEqual(last);
    expect(stored()).toEqual(states);
    expect(commandsCalled()).toEqual(["get_outputs", "check_client_updates", "client_update"]);
  });

  it.each([
    ["one file still missing", oneFile, false],
    ["every file still missing", allFiles, false],
    ["every file still missing after the install", allFiles, true],
  ])("after a download that answered true with %s, stops with the banner instead of downloading again", async (_case, still, force) => {
    const first = force ? allFiles : oneFile;
    const { shown, done, stored, commandsCalled } = run({ check_client_updates: checks(first, still, still, still), client_update: answer(true) }, { force });
    await done;
    expect(commandsCalled()).toEqual(["get_outputs", "check_client_updates", "client_update", "get_outputs", "check_client_updates"]);
    expect(stored()).toEqual(["UPDATE", "PLAY"]);
    expect(shown.slice(-3)).toEqual(["release", "state PLAY", `failure ${NOT_UPDATED_TEXT}`]);
  });

  it("starts the game with the recommended memory when the build's memory is 0, and stores nothing of it", async () => {
    const none = { ...settingsOf("/games/main-1"), ram: 0 };
    const { done, bridge } = run({ check_client_updates: checks([]) }, { settings: none });
    await done;
    expect(bridge.calls.find((call) => call.command === "start_game")?.args?.settings).toEqual({ ...none, ram: 6144 });
    expect(bridge.writes("persistent")).toEqual([]);
  });

  it.each([
    ["a build without servers says it cannot start", [], NO_SERVERS_TEXT],
    ["a build whose servers are all unchosen asks for a choice", [{ name: "A", addr: "a.example", port: 1, active: false }], NO_SERVER_CHOSEN_TEXT],
  ])("with nothing to fetch and no server, %s", async (_case, servers, text) => {
    const offered = { ...build, client_servers: servers };
    const { shown, done, commandsCalled } = run({ check_client_updates: checks([]) }, { server: null, outputs: [offered] });
    await done;
    expect(commandsCalled()).not.toContain("start_game");
    expect(shown.slice(-2)).toEqual(["state PLAY", `notice ${text}`]);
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

describe("a stopped run (sign-out, account switch, closing the window)", () => {
  // Where the run is when it is stopped: the command it awaits, and which call of it.
  const phases: [string, string, number][] = [
    ["the catalogue", "get_outputs", 1],
    ["the check", "check_client_updates", 1],
    ["the download, which still answers true", "client_update", 1],
    ["the catalogue after the download", "get_outputs", 2],
    ["the check after the download", "check_client_updates", 2],
    ["the game, which then ends", "start_game", 1],
  ];

  it.each(phases)("stopped during %s makes no further call and shows nothing: no state, no release, no game", async (_phase, where, nth) => {
    const answers: Record<string, FakeCommand> = {
      get_outputs: answer([build]),
      check_client_updates: checks(oneFile, []),
      client_update: answer(true),
      start_game: answer(true),
    };
    let reached: () => void = () => undefined;
    const atPhase = new Promise<void>((resolve) => (reached = resolve));
    let release: () => void = () => undefined;
    const released = new Promise<void>((resolve) => (release = resolve));
    let made = 0;
    const holding: FakeCommand = async (args) => {
      made += 1;
      if (made === nth) {
        reached();
        await released;
      }
      return (answers[where] as FakeCommand)(args);
    };
    const controller = new AbortController();
    const { done, bridge, shown } = run({ ...answers, [where]: holding }, { run: { signal: controller.signal, paused: () => false } });

    await atPhase;
    const callsBefore = bridge.calls.length;
    const shownBefore = shown.length;
    controller.abort();
    release();
    await done;
    expect(bridge.calls.slice(callsBefore)).toEqual([]);
    // Only the busy layer of a check it was in closes: a layer left open would block the window.
    expect(shown.slice(shownBefore).filter((step) => step !== "idle")).toEqual([]);
  });
});
