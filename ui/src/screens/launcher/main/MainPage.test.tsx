import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PlayState, type ClientServer, type FileMeta, type InstalledClient, type Output, type ServerStatus } from "../../../native";
import { answer, fail, installFakeBridge, type FakeBridge, type FakeCommand, type FakeStoreContents } from "../../../test/fakeBridge";
import { outputOf, profileOf, settingsOf } from "../../../test/records";
import { advance, held } from "../../../test/renderRoute";
import { createLauncherRuntime, LauncherRuntimeProvider, type LauncherRuntime } from "../../../app/launcherRuntime";
import { MainPage, NO_BUILD_NO_LIBRARY_TEXT, NO_SERVERS_NOTE } from "./MainPage";
import { NO_SERVERS_TEXT, NOT_UPDATED_TEXT } from "./playFlow";

const ID = "main-1";
const GiB = 1024 ** 3;
const file = (name: string, size: number): FileMeta => ({ download_path: `../output/${ID}/${name}`, size, md5: [], name });
const server = (name: string, port: number, active = true): ClientServer => ({ name, addr: `${name.toLowerCase()}.example`, port, active });
const servers = [server("Alpha", 25565), server("Beta", 25566), server("Gamma", 25567)];
const build: Output = {
  ...outputOf(ID),
  title: "Выживание",
  description: "Классическое выживание",
  files: [file("a.jar", GiB), file("b.jar", GiB / 2)],
  client_servers: servers,
};
const allFiles = build.files.map((entry): [string, number] => [entry.download_path, entry.size]);
const oneFile = allFiles.slice(1);
const stored: InstalledClient = { id: ID, build: 1, dir: "/games/main-1", settings: settingsOf("/games/main-1") };
const anna = profileOf("Anna");
const status = (online: number, ping: number): ServerStatus => ({ online, max_online: 100, ping, active: true });

/**
 * Runs what is due until the page makes no new call over two rounds; calls
 * the test holds may stay in flight.
 */
async function settle(bridge: FakeBridge): Promise<void> {
  let seen = -1;
  let quiet = 0;
  for (let round = 0; round < 100; round += 1) {
    await advance(0);
    quiet = bridge.calls.length === seen ? quiet + 1 : 0;
    if (quiet === 2) return;
    seen = bridge.calls.length;
  }
  throw new Error("the page kept calling the native side");
}

type Options = { commands?: Record<string, FakeCommand>; stores?: FakeStoreContents; output?: Output; debug?: boolean };

function storesFor({ stores, output = build, debug = false }: Options): FakeStoreContents {
  return {
    persistent: { selected_client: ID, installed_clients: [{ ...stored, settings: { ...stored.settings, debug } }], ...stores?.persistent },
    session: { session_account: anna, outputs: [output], ...stores?.session },
  };
}

// One launcher run per test: a page shown again meets the flows of the one before.
let runtime: LauncherRuntime;

function show() {
  const opened = render(
    <StrictMode>
      <LauncherRuntimeProvider runtime={runtime}>
        <MainPage onOpenSettings={() => undefined} />
      </LauncherRuntimeProvider>
    </StrictMode>,
  );
  return opened;
}

/** Installs the bridge and shows the page until it stops calling. */
async function open(options: Options = {}) {
  const bridge = installFakeBridge(
    {
      get_available_volume_space: answer(5 * GiB),
      check_client_updates: answer([]),
      ping: answer([status(10, 50), status(3, 80), status(3, 20)]),
      get_outputs: answer([options.output ?? build]),
      ...options.commands,
    },
    storesFor(options),
  );
  const page = show();
  await settle(bridge);
  return { bridge, page };
}

const playButton = () => document.querySelector("[data-play-button]") as HTMLButtonElement;
const panel = () => document.querySelector("[data-server-panel]") as HTMLElement;
const overlayOpen = () => screen.queryByRole("progressbar") !== null;
const marker = (name: string) => document.querySelector(`[${name}]`) as HTMLElement;
const storedState = (bridge: FakeBridge) => bridge.session.get(ID);
const press = async (bridge: FakeBridge) => {
  fireEvent.click(playButton());
  await settle(bridge);
};
const called = (bridge: FakeBridge, command: string) => bridge.calls.filter((call) => call.command === command);

beforeEach(() => {
  vi.useFakeTimers();
  runtime = createLauncherRuntime();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("MainPage entry", () => {
  it("shows the build, asks the quick check and the free space for its folder", async () => {
    const { bridge } = await open();
    expect(marker("data-page")).toHaveAttribute("data-build", ID);
    expect(screen.getByRole("heading", { name: "Выживание" })).toBeInTheDocument();
    expect(screen.getByText("Классическое выживание")).toBeInTheDocument();
    expect(overlayOpen()).toBe(false);
    expect(called(bridge, "get_available_volume_space")[0]?.args).toEqual({ path: "/games/main-1" });
    expect(called(bridge, "check_client_updates")[0]?.args).toEqual({ output: build, settings: stored.settings, fastest: true });
  });

  it.each([
    ["every file missing shows INSTALL without storing it", allFiles, PlayState.UPDATE, "INSTALL", "Установить"],
    ["some files missing shows the stored state", oneFile, PlayState.UPDATE, "UPDATE", "Обновление"],
    ["nothing missing shows the stored state", [], PlayState.LAUNCHED, "LAUNCHED", "Игра запущена"],
    ["nothing stored shows PLAY", [], undefined, "PLAY", "Играть"],
  ])("%s", async (_case, missing, storedValue, state, label) => {
    const { bridge } = await open({
      commands: { check_client_updates: answer(missing) },
      stores: { session: storedValue === undefined ? {} : { [ID]: storedValue } },
    });
    expect(playButton()).toHaveAttribute("data-state", state);
    expect(playButton()).toHaveTextContent(label);
    expect(storedState(bridge)).toBe(storedValue);
  });

  it("shows PLAY when the stored state cannot be read", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { bridge } = await open({
      commands: {
        get_storage_value: ({ name }) => {
          if (name === ID) throw "store unavailable";
          return name === "outputs" ? [build] : name === "session_account" ? anna : null;
        },
      },
    });
    expect(playButton()).toHaveAttribute("data-state", "PLAY");
    expect(playButton()).toBeEnabled();
    expect(called(bridge, "get_storage_value").map((call) => call.args?.name)).toContain(ID);
  });

  it("keeps the button empty and disabled until the quick check answers", async () => {
    const check = held();
    const { bridge } = await open({ commands: { check_client_updates: check.command } });
    expect(playButton()).toHaveAttribute("data-state", "none");
    expect(playButton()).toBeDisabled();
    await check.release([]);
    await settle(bridge);
    expect(playButton()).toHaveAttribute("data-state", "PLAY");
    expect(playButton()).toBeEnabled();
  });

  it.each([
    ["no build is selected", { stores: { persistent: { selected_client: "" } } }],
    ["the selected build is not offered", { stores: { session: { outputs: [outputOf("other")] } } }],
    ["the build's settings cannot be made", { stores: { persistent: { installed_clients: [] } }, commands: { get_default_settings: fail("no defaults") } }],
  ])("says so when %s, without the busy layer", async (_case, options) => {
    await open(options);
    expect(overlayOpen()).toBe(false);
    expect(marker("data-page")).toHaveAttribute("data-build", "");
    expect(marker("data-empty")).toHaveTextContent("Сборка не выбрана или недоступна. Выберите сборку в библиотеке.");
    expect(document.querySelector("[data-play-button]")).toBeNull();
  });
});

describe("MainPage servers", () => {
  it("pings the active servers once and selects the reachable one with the fewest players, then the fastest", async () => {
    const { bridge } = await open();
    expect(called(bridge, "ping").map((call) => call.args)).toEqual([{ servers: servers.map((entry) => [entry.addr, entry.port, true]) }]);
    expect(panel()).toHaveAttribute("data-selected-server", "gamma.example:25567");
    expect(panel()).toHaveTextContent("Gamma3/100");
    fireEvent.click(marker("data-server-picker"));
    const beta = marker('data-server-item="beta.example:25566"');
    expect(beta).toHaveTextContent("Beta3/100Статус сервера:ОнлайнВремя ответа:~ 80 мс");
    fireEvent.click(beta);
    expect(panel()).toHaveAttribute("data-selected-server", "beta.example:25566");
    expect(document.querySelector("[data-server-item]")).toBeNull();
  });

  it("with every server inactive asks none, shows them unreachable and waits for a pick", async () => {
    const inactive = { ...build, client_servers: servers.map((entry) => ({ ...entry, active: false })) };
    const { bridge } = await open({ output: inactive });
    expect(called(bridge, "ping")).toEqual([]);
    expect(panel()).toHaveAttribute("data-selected-server", "");
    expect(panel()).toHaveTextContent("Получение серверов...");
    expect(playButton()).toHaveAttribute("data-state", "PLAY");
    expect(playButton()).toBeDisabled();

    fireEvent.click(marker("data-server-picker"));
    const items = [...document.querySelectorAll("[data-server-item]")];
    expect(items.map((item) => item.textContent)).toEqual(
      servers.map((entry) => `${entry.name}0/0Статус сервера:НедоступенВремя ответа:Н/Д`),
    );
    fireEvent.click(items[0] as HTMLElement);
    expect(panel()).toHaveTextContent("AlphaНедоступен");
    expect(playButton()).toBeEnabled();
  });
});

describe("MainPage events", () => {
  const progress = { progress: 42, remaining_seconds: 90, downloaded_kb: 512, total_bytes: 1048576, speed_kb: 2048 };
  const column = () =>
    ["data-progress-remaining", "data-progress-speed", "data-progress-percent", "data-progress-amount"].map((name) => marker(name).textContent);

  it("follows the build's progress only, and empties the column at 100 %", async () => {
    const { bridge } = await open();
    expect(column()).toEqual(["", "", "", ""]);
    act(() => bridge.emit(`progress_${ID}`, progress));
    expect(column()).toEqual(["Загрузка: Осталось ~ 1.50 Мин.", "2.00 Mb/s", "42%", "0.50 Mb / 1.00 Mb"]);
    expect(marker("data-progress-bar")).toHaveAttribute("data-value", "42");
    act(() => bridge.emit("progress_other", { ...progress, progress: 7 }));
    expect(marker("data-progress-bar")).toHaveAttribute("data-value", "42");
    act(() => bridge.emit(`progress_${ID}`, { ...progress, progress: 100 }));
    expect(column()).toEqual(["", "", "", ""]);
    expect(marker("data-progress-bar")).toHaveAttribute("data-value", "0");
  });

  it("holds one handler per event name, through a download, leaving and entering again", async () => {
    const download = held();
    const { bridge, page } = await open({ commands: { check_client_updates: answer(oneFile), client_update: download.command } });
    const counts = () => [bridge.listenerCount(`progress_${ID}`), bridge.listenerCount(`debug_${ID}`)];
    expect(counts()).toEqual([1, 1]);
    await press(bridge);
    expect(called(bridge, "client_update")).toHaveLength(1);
    expect(counts()).toEqual([1, 1]);

    page.unmount();
    expect(counts()).toEqual([0, 0]);
    show();
    await settle(bridge);
    expect(counts()).toEqual([1, 1]);
    await download.release(false);
    await settle(bridge);
    expect(counts()).toEqual([1, 1]);
  });
});

describe("MainPage play button", () => {
  it("a debug launch opens the console with the two launch lines, then the game's; copy and close", async () => {
    const game = held();
    const { bridge } = await open({ debug: true, commands: { start_game: game.command, "shell:clipboard_write": answer(null) } });
    await press(bridge);
    expect(playButton()).toHaveAttribute("data-state", "LAUNCHED");
    expect(playButton()).toBeDisabled();
    expect(storedState(bridge)).toBe(PlayState.LAUNCHED);
    const lines = () => [...document.querySelectorAll("[data-console-line]")].map((line) => line.textContent);
    // The console draws what arrived at the next frame.
    await advance(20);
    expect(lines()).toEqual(["Selected server: gamma.example:25567", "Selected user: Anna"]);
    act(() => {
      bridge.emit(`debug_${ID}`, "[main] Loading world");
      bridge.emit(`debug_${ID}`, "");
    });
    await advance(20);
    expect(lines()).toEqual(["Selected server: gamma.example:25567", "Selected user: Anna", "[main] Loading world", ""]);

    const gameConsole = within(marker("data-game-console"));
    fireEvent.click(gameConsole.getByRole("button", { name: "Скопировать" }));
    await settle(bridge);
    expect(called(bridge, "shell:clipboard_write").map((call) => call.args)).toEqual([
      { text: "Selected server: gamma.example:25567\nSelected user: Anna\n[main] Loading world\n" },
    ]);
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.mouseDown(marker("data-game-console"));
    expect(document.querySelector("[data-game-console]")).not.toBeNull();

    await game.release(true);
    await settle(bridge);
    expect(playButton()).toHaveAttribute("data-state", "PLAY");
    expect(storedState(bridge)).toBe(PlayState.PLAY);
    fireEvent.click(gameConsole.getByRole("button", { name: "Закрыть" }));
    expect(document.querySelector("[data-game-console]")).toBeNull();
  });

  it("without debug keeps the console shut", async () => {
    const { bridge } = await open({ commands: { start_game: answer(true) } });
    await press(bridge);
    expect(called(bridge, "start_game")).toHaveLength(1);
    expect(document.querySelector("[data-game-console]")).toBeNull();
    expect(playButton()).toHaveAttribute("data-state", "PLAY");
  });

  it("a press during the download pauses it; the flow ends with the button enabled", async () => {
    const download = held();
    const { bridge } = await open({
      commands: { check_client_updates: answer(oneFile), client_update: download.command, pause_download: answer(null) },
    });
    await press(bridge);
    expect(playButton()).toHaveAttribute("data-state", "UPDATE");
    expect(playButton()).toBeEnabled();
    expect(storedState(bridge)).toBe(PlayState.UPDATE);

    await press(bridge);
    expect(called(bridge, "pause_download").map((call) => call.args)).toEqual([{ id: ID }]);
    expect(playButton()).toHaveAttribute("data-state", "PLAY");
    expect(storedState(bridge)).toBe(PlayState.PLAY);
    await download.release(false);
    await settle(bridge);
    expect(playButton()).toHaveAttribute("data-state", "PLAY");
    expect(playButton()).toBeEnabled();
    expect(called(bridge, "check_client_updates")).toHaveLength(2);
  });

  it("a flow goes on after the page is left, and a page entered again follows it to the end", async () => {
    const download = held();
    const game = held();
    let checksMade = 0;
    const { bridge, page } = await open({
      commands: {
        check_client_updates: () => (checksMade++ === 1 ? oneFile : []),
        client_update: download.command,
        start_game: game.command,
      },
    });
    await press(bridge);
    page.unmount();
    await download.release(true);
    await settle(bridge);
    expect(called(bridge, "start_game")).toHaveLength(1);
    expect(storedState(bridge)).toBe(PlayState.LAUNCHED);

    show();
    await settle(bridge);
    expect(playButton()).toHaveAttribute("data-state", "LAUNCHED");
    await game.release(true);
    await settle(bridge);
    expect(playButton()).toHaveAttribute("data-state", "PLAY");
    expect(playButton()).toBeEnabled();
    expect(storedState(bridge)).toBe(PlayState.PLAY);
  });
});

describe("InstallDialog", () => {
  async function openDialog(commands: Record<string, FakeCommand> = {}) {
    const opened = await open({ commands: { check_client_updates: answer(allFiles), ...commands } });
    await press(opened.bridge);
    return { ...opened, dialog: () => document.querySelector("[data-install-dialog]") as HTMLElement | null };
  }

  it("opens on a press with nothing on disk and shows the folder and the sizes", async () => {
    const { dialog } = await openDialog();
    expect(dialog()).not.toBeNull();
    expect(playButton()).toHaveAttribute("data-state", "INSTALL");
    expect(marker("data-install-sizes")).toHaveTextContent("Требуемый размер: 1.50 Gb / Доступно: 5.00 Gb");
    expect(marker("data-install-path")).toHaveValue("/games/main-1");
    expect(within(dialog() as HTMLElement).getByText("Путь: /games/main-1")).toBeInTheDocument();
    expect(within(dialog() as HTMLElement).getByRole("button", { name: "Установить" })).toBeEnabled();
  });

  it.each([
    [1.5 * GiB, true],
    [GiB, true],
    [2 * GiB, false],
  ])("with %d bytes free disables Установить: %s", async (free, disabled) => {
    const { dialog } = await openDialog({ get_available_volume_space: answer(free) });
    expect(within(dialog() as HTMLElement).getByRole("button", { name: "Установить" }).hasAttribute("disabled")).toBe(disabled);
  });

  it("Отмена closes it and keeps INSTALL; Escape closes it too", async () => {
    const { bridge, dialog } = await openDialog();
    fireEvent.click(within(dialog() as HTMLElement).getByRole("button", { name: "Отмена" }));
    await settle(bridge);
    expect(dialog()).toBeNull();
    expect(storedState(bridge)).toBe(PlayState.INSTALL);
    await press(bridge);
    expect(dialog()).not.toBeNull();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(dialog()).toBeNull();
    expect(called(bridge, "client_update")).toEqual([]);
  });

  it("Установить downloads every file, then starts the game without another press", async () => {
    let checksMade = 0;
    const { bridge, dialog } = await openDialog({
      check_client_updates: () => (checksMade++ < 3 ? allFiles : []),
      client_update: answer(true),
      start_game: answer(true),
    });
    fireEvent.click(within(dialog() as HTMLElement).getByRole("button", { name: "Установить" }));
    await settle(bridge);
    expect(dialog()).toBeNull();
    expect(called(bridge, "client_update").map((call) => call.args?.files)).toEqual([allFiles]);
    expect(called(bridge, "start_game")).toHaveLength(1);
    expect(playButton()).toHaveAttribute("data-state", "PLAY");
  });

  it("Выбор папки stores the picked folder + the build's id and reads its free space", async () => {
    const { bridge } = await openDialog({ "shell:pick_folder": answer("/mnt/big") });
    fireEvent.click(screen.getByRole("button", { name: "Выбор папки" }));
    await settle(bridge);
    expect(marker("data-install-path")).toHaveValue("/mnt/big/main-1");
    expect(called(bridge, "get_available_volume_space").at(-1)?.args).toEqual({ path: "/mnt/big/main-1" });
    const entry = (bridge.persistent.get("installed_clients") as InstalledClient[])[0];
    expect(entry).toMatchObject({ id: ID, dir: "/mnt/big/main-1", settings: { game_dir: "/mnt/big/main-1" } });
    expect(called(bridge, "move_from_to")).toEqual([]);
  });
});

describe("MainPage failure paths", () => {
  const notice = () => document.querySelector("[data-play-notice]");

  it("a download that fails stays at UPDATE with the banner: the next press pauses, the one after checks again", async () => {
    let updates = 0;
    const { bridge } = await open({
      commands: {
        check_client_updates: answer(oneFile),
        client_update: () => (updates++ === 0 ? false : new Promise(() => undefined)),
        pause_download: answer(null),
      },
    });
    await press(bridge);
    expect(playButton()).toHaveAttribute("data-state", "UPDATE");
    expect(playButton()).toBeEnabled();
    expect(storedState(bridge)).toBe(PlayState.UPDATE);
    expect(notice()).toHaveTextContent(`Ошибка!${NOT_UPDATED_TEXT}`);
    expect(called(bridge, "client_update")).toHaveLength(1);

    await press(bridge);
    expect(called(bridge, "pause_download").map((call) => call.args)).toEqual([{ id: ID }]);
    expect(playButton()).toHaveAttribute("data-state", "PLAY");
    expect(storedState(bridge)).toBe(PlayState.PLAY);
    expect(called(bridge, "client_update")).toHaveLength(1);

    await press(bridge).catch(() => undefined);
    expect(notice()).toBeNull();
    expect(called(bridge, "check_client_updates")).toHaveLength(3);
    expect(called(bridge, "client_update")).toHaveLength(2);
    expect(playButton()).toHaveAttribute("data-state", "UPDATE");
  });

  it("a build whose files are all there but that has no server says so in a notice, not under Ошибка!", async () => {
    const serverless = { ...build, client_servers: [] };
    const { bridge } = await open({ output: serverless });
    await press(bridge);
    expect(called(bridge, "start_game")).toEqual([]);
    expect(playButton()).toHaveAttribute("data-state", "PLAY");
    expect(notice()).toHaveTextContent(NO_SERVERS_TEXT);
    expect(notice()).not.toHaveTextContent("Ошибка!");
    expect(within(notice() as HTMLElement).getByRole("status")).toBeInTheDocument();
  });

  it("a build without servers can be installed, and says why it cannot start", async () => {
    const serverless = { ...build, client_servers: [] };
    const { bridge } = await open({ output: serverless, commands: { check_client_updates: answer(allFiles) } });
    expect(panel()).toHaveTextContent("Нет серверов");
    expect(marker("data-play-note")).toHaveTextContent(NO_SERVERS_NOTE);
    expect(playButton()).toHaveAttribute("data-state", "INSTALL");
    expect(playButton()).toBeEnabled();
    await press(bridge);
    expect(document.querySelector("[data-install-dialog]")).not.toBeNull();
  });

  it("the button pauses a download even while no server is selected", async () => {
    const download = held();
    const inactive = { ...build, client_servers: servers.map((entry) => ({ ...entry, active: false })) };
    const { bridge } = await open({
      output: inactive,
      commands: { check_client_updates: answer(allFiles), client_update: download.command, pause_download: answer(null) },
    });
    expect(panel()).toHaveAttribute("data-selected-server", "");
    await press(bridge);
    fireEvent.click(within(document.querySelector("[data-install-dialog]") as HTMLElement).getByRole("button", { name: "Установить" }));
    await settle(bridge);
    expect(playButton()).toHaveAttribute("data-state", "UPDATE");
    expect(playButton()).toBeEnabled();
    await press(bridge);
    expect(called(bridge, "pause_download")).toHaveLength(1);
    await download.release(false);
    await settle(bridge);
    expect(playButton()).toHaveAttribute("data-state", "PLAY");
    expect(notice()).toBeNull();
  });

  it("waits for the game servers' answer before launching after a download", async () => {
    const pinged = held();
    // The quick check, the press's check and the install's check find nothing; then all is there.
    const lists = [allFiles, allFiles, allFiles];
    const { bridge } = await open({
      output: build,
      commands: {
        ping: pinged.command,
        check_client_updates: () => lists.shift() ?? [],
        client_update: answer(true),
        start_game: answer(true),
      },
    });
    expect(playButton()).toHaveAttribute("data-state", "INSTALL");
    await press(bridge);
    fireEvent.click(within(document.querySelector("[data-install-dialog]") as HTMLElement).getByRole("button", { name: "Установить" }));
    await settle(bridge);
    expect(called(bridge, "client_update")).toHaveLength(1);
    expect(called(bridge, "start_game")).toEqual([]);
    await pinged.release([status(10, 50), status(3, 80), status(3, 20)]);
    await settle(bridge);
    expect(called(bridge, "start_game").map((call) => call.args?.selectedServerAndPort)).toEqual(["gamma.example:25567"]);
  });

  it("a player without the library and without a build is sent to the website", async () => {
    const { bridge } = await open({
      stores: { persistent: { selected_client: "" }, session: { session_account: { ...anna, lib_access: false } } },
      commands: { open_website: answer(null) },
    });
    expect(marker("data-empty")).toHaveTextContent(NO_BUILD_NO_LIBRARY_TEXT);
    fireEvent.click(screen.getByRole("button", { name: "Открыть сайт" }));
    await settle(bridge);
    expect(called(bridge, "open_website")).toHaveLength(1);
  });
});

describe("MainPage keyboard", () => {
  it("the server list opens with an arrow key, moves with the arrows and chooses with Enter; Escape closes it", async () => {
    await open();
    const face = marker("data-server-picker");
    fireEvent.keyDown(face, { key: "ArrowDown" });
    const list = screen.getByRole("listbox");
    expect(list).toHaveFocus();
    expect(list).toHaveAttribute("aria-activedescendant", "server-picker-item-2");
    fireEvent.keyDown(list, { key: "Home" });
    fireEvent.keyDown(list, { key: "ArrowDown" });
    fireEvent.keyDown(list, { key: "Enter" });
    expect(panel()).toHaveAttribute("data-selected-server", "beta.example:25566");
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(face).toHaveFocus();
    fireEvent.keyDown(face, { key: "ArrowUp" });
    fireEvent.keyDown(screen.getByRole("listbox"), { key: "Escape" });
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(panel()).toHaveAttribute("data-selected-server", "beta.example:25566");
  });
});
