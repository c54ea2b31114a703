import { fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PlayState, type Json } from "../../native";
import { answer, fail, installFakeBridge, type FakeCommand, type FakeStoreContents } from "../../test/fakeBridge";
import { outputOf, profileOf, savedOf, settingsOf } from "../../test/records";
import { advance, held, renderRoute, settle } from "../../test/renderRoute";
import { memoryAt } from "./settings/memoryScale";

const anna = profileOf("Anna");

// What the main page asks on entry for a build without files or servers.
const mainPageCommands: Record<string, FakeCommand> = {
  get_default_settings: answer(settingsOf("/defaults")),
  get_recommended_ram: answer(4096),
  get_available_volume_space: answer(10 * 1024 ** 3),
  check_client_updates: answer([]),
};

async function open(options: { libAccess?: boolean; commands?: Record<string, FakeCommand>; stores?: FakeStoreContents } = {}) {
  const profile = { ...anna, lib_access: options.libAccess ?? true };
  const bridge = installFakeBridge(options.commands, {
    persistent: options.stores?.persistent ?? {},
    session: { session_account: profile, outputs: [outputOf("a"), outputOf("b")], ...options.stores?.session },
  });
  const route = renderRoute("/launcher");
  await settle(bridge);
  const page = () => document.querySelector("[data-page]")?.getAttribute("data-page");
  return { bridge, page, ...route };
}

const nav = (name: string) => document.querySelector(`[data-nav="${name}"]`) as HTMLButtonElement;

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("LauncherScreen pages", () => {
  it.each([
    [true, undefined, "main", undefined],
    [true, "lib", "lib", "lib"],
    [true, "main", "main", "main"],
    [false, "lib", "main", "main"],
    [false, "main", "main", "main"],
  ])("lib_access %s with %j stored shows %s and leaves %j stored", async (libAccess, stored, shown, after) => {
    const { bridge, page } = await open({ libAccess, stores: { persistent: stored ? { last_page: stored } : {} } });
    expect(page()).toBe(shown);
    expect(nav(shown)).toHaveAttribute("aria-current", "page");
    expect(bridge.persistent.get("last_page")).toBe(after);
  });

  it("Библиотека and Главная show their page and store it", async () => {
    const withAccess = await open();
    fireEvent.click(nav("lib"));
    await settle(withAccess.bridge);
    expect(withAccess.page()).toBe("lib");
    fireEvent.click(nav("main"));
    await settle(withAccess.bridge);
    expect(withAccess.page()).toBe("main");
    expect(withAccess.bridge.persistent.get("last_page")).toBe("main");
    expect(withAccess.bridge.writes("persistent")).toEqual(["last_page", "last_page"]);
  });

  it("without lib_access Библиотека and Новости do nothing", async () => {
    const { bridge, page } = await open({ libAccess: false });
    expect(nav("lib")).toBeDisabled();
    expect(nav("news")).toBeDisabled();
    fireEvent.click(nav("lib"));
    fireEvent.click(nav("news"));
    await settle(bridge);
    expect(page()).toBe("main");
    expect(bridge.writes("persistent")).toEqual([]);
  });

  it("the main page shows the selected build and opens its settings", async () => {
    const { bridge, page } = await open({
      commands: { ...mainPageCommands, "shell:autostart_is_enabled": answer(false) },
      stores: { persistent: { selected_client: "b" } },
    });
    expect(document.querySelector("[data-page='main']")).toHaveAttribute("data-build", "b");
    expect(screen.getByRole("heading", { name: "b" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Настройки" }));
    expect(page()).toBe("settings");
    expect(document.querySelector("[data-page='settings']")).toHaveAttribute("data-build", "b");
    expect(nav("main")).not.toHaveAttribute("aria-current");
    await advance(500);
    await settle(bridge);
    expect(bridge.writes("persistent")).not.toContain("last_page");
  });

  it.each([
    ["no build is selected", {}],
    ["the selected build is not offered", { selected_client: "gone" }],
  ])("when %s the main page says so, and the sidebar and the library stay usable", async (_case, persistent) => {
    const { bridge, page } = await open({ commands: mainPageCommands, stores: { persistent } });
    expect(document.querySelector("[data-page='main']")).toHaveAttribute("data-build", "");
    expect(document.querySelector("[data-empty]")).toHaveTextContent("Сборка не выбрана или недоступна. Выберите сборку в библиотеке.");
    expect(screen.queryByRole("progressbar")).toBeNull();
    fireEvent.click(nav("lib"));
    await settle(bridge);
    expect(page()).toBe("lib");
  });
});

describe("LauncherScreen keyboard", () => {
  it("every button, the icon-only ones included, has a name", async () => {
    await open({ commands: mainPageCommands, stores: { persistent: { selected_client: "a" } } });
    const buttons = screen.getAllByRole("button");
    expect(buttons.length).toBeGreaterThan(8);
    for (const button of buttons) expect(button).toHaveAccessibleName();
  });
});

describe("LibraryPage", () => {
  const builds: Json = [
    { ...outputOf("a"), title: "Выживание" },
    { ...outputOf("b"), title: "Мини-игры", server_status: false },
    { ...outputOf("c"), title: "Творчество" },
  ];

  async function openLibrary() {
    return open({ commands: mainPageCommands, stores: { persistent: { last_page: "lib", selected_client: "c" }, session: { outputs: builds } } });
  }

  const card = (id: string) => document.querySelector(`[data-build="${id}"]`) as HTMLElement;
  const cardButton = (id: string) => card(id).querySelector("button") as HTMLButtonElement;

  it("shows each build with its server state; offline and selected builds cannot be chosen", async () => {
    await openLibrary();
    expect([...document.querySelectorAll("[data-state]")].map((element) => element.getAttribute("data-state"))).toEqual([
      "available",
      "offline",
      "selected",
    ]);
    expect(card("a")).toHaveTextContent("ВыживаниеСостояние сервера: ОнлайнИграть");
    expect(card("b")).toHaveTextContent("Мини-игрыСостояние сервера: ОффлайнНедоступно");
    expect([cardButton("a"), cardButton("b"), cardButton("c")].map((button) => button.disabled)).toEqual([false, true, true]);
    expect(cardButton("c")).toHaveTextContent("Играть");
  });

  it("the cards take the keyboard: the arrows move between them, Enter chooses one that can be chosen", async () => {
    const { bridge, page } = await openLibrary();
    card("a").focus();
    fireEvent.keyDown(card("a"), { key: "ArrowDown" });
    expect(card("b")).toHaveFocus();
    fireEvent.keyDown(card("b"), { key: "Enter" });
    await settle(bridge);
    expect(page()).toBe("lib");
    fireEvent.keyDown(card("b"), { key: "End" });
    expect(card("c")).toHaveFocus();
    fireEvent.keyDown(card("c"), { key: "ArrowDown" });
    expect(card("c")).toHaveFocus();
    fireEvent.keyDown(card("c"), { key: "Home" });
    fireEvent.keyDown(card("a"), { key: "Enter" });
    await settle(bridge);
    expect(bridge.persistent.get("selected_client")).toBe("a");
    expect(page()).toBe("main");
  });

  it("a card's name says its server state, and Space chooses it like Enter", async () => {
    const { bridge, page } = await openLibrary();
    expect(card("a")).toHaveAccessibleName("Выживание Состояние сервера: Онлайн");
    expect(card("b")).toHaveAccessibleName("Мини-игры Состояние сервера: Оффлайн");
    card("a").focus();
    fireEvent.keyDown(card("a"), { key: " " });
    await settle(bridge);
    expect(bridge.persistent.get("selected_client")).toBe("a");
    expect(page()).toBe("main");
  });

  it("choosing a build stores it and the main page, and shows the main page without starting the game", async () => {
    const { bridge, page } = await openLibrary();
    fireEvent.click(cardButton("a"));
    await settle(bridge);
    expect(bridge.persistent.get("selected_client")).toBe("a");
    expect(bridge.persistent.get("last_page")).toBe("main");
    expect(page()).toBe("main");
    expect(screen.getByRole("heading", { name: "Выживание" })).toBeInTheDocument();
    expect(bridge.commandNames()).not.toContain("start_game");
    expect(bridge.commandNames()).not.toContain("client_update");
  });
});

describe("ProfileMenu", () => {
  // The screen shown at each pause: every download is paused before the screen is left.
  let shownAtPause: string[] = [];
  // The first build's pause fails, and the rest goes on all the same.
  const commands = {
    pause_download: ({ id }: Record<string, unknown>) => {
      shownAtPause.push(document.querySelector("[data-screen]")?.getAttribute("data-screen") ?? "");
      if (id === "a") throw "no such download";
      return null;
    },
    try_logout: fail("Connection refused"),
  };
  beforeEach(() => {
    shownAtPause = [];
  });
  const openMenu = () => fireEvent.click(nav("profile"));
  const entry = (name: string) => screen.getByRole("menuitem", { name });
  const accountMoves = (calls: { command: string; args: Record<string, unknown> | undefined }[]) =>
    calls
      .filter(({ command, args }) => command === "pause_download" || command === "try_logout" || (command === "set_storage_value" && args?.name !== "session_account"))
      .map(({ command, args }) => [command, args?.id ?? args?.name ?? args?.token]);

  it("opens under the player's name with the account entries, and closes on a press elsewhere", async () => {
    await open();
    expect(nav("profile")).toHaveTextContent("Anna");
    openMenu();
    expect(nav("profile")).toHaveAttribute("aria-expanded", "true");
    expect(screen.getByRole("menu")).toHaveTextContent(
      "AnnaУчетная записьНастроить учетную записьСменить учетную записьВыйти из учетной записи",
    );
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("closes when the keyboard leaves it", async () => {
    await open();
    openMenu();
    const first = entry("Учетная запись");
    expect(first).toHaveFocus();
    // Shift+Tab from the first entry, or Tab from the last, takes the keyboard out of the menu.
    fireEvent.focusOut(first, { relatedTarget: nav("main") });
    expect(screen.queryByRole("menu")).toBeNull();
    expect(nav("profile")).toHaveAttribute("aria-expanded", "false");
  });

  it("stays open while the keyboard moves inside it", async () => {
    await open();
    openMenu();
    fireEvent.focusOut(entry("Учетная запись"), { relatedTarget: entry("Настроить учетную запись") });
    expect(screen.getByRole("menu")).toBeInTheDocument();
  });

  it.each([["Учетная запись"], ["Настроить учетную запись"]])("%s opens the profile link", async (name) => {
    const { bridge } = await open({ commands: { open_profile: answer(null) } });
    openMenu();
    fireEvent.click(entry(name));
    await settle(bridge);
    expect(bridge.commandNames()).toContain("open_profile");
  });

  it("Сменить учетную запись pauses every build in list order, shows each as PLAY, then goes to the account screen", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { bridge, screenName } = await open({ commands, stores: { session: { a: PlayState.UPDATE } } });
    openMenu();
    fireEvent.click(entry("Сменить учетную запись"));
    await settle(bridge);

    expect(accountMoves(bridge.calls)).toEqual([
      ["pause_download", "a"],
      ["set_storage_value", "a"],
      ["pause_download", "b"],
      ["set_storage_value", "b"],
    ]);
    expect(bridge.session.get("a")).toBe(PlayState.PLAY);
    expect(bridge.session.get("b")).toBe(PlayState.PLAY);
    expect(shownAtPause).toEqual(["launcher", "launcher"]);
    expect(screenName()).toBe("change");
  });

  it("Выйти из учетной записи signs out, pauses every build, forgets the account and goes to sign-in without resuming", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { bridge, screenName, bootstrap } = await open({
      commands,
      stores: { persistent: { accounts: [savedOf("Boris"), savedOf("Anna")], current_account: anna.uuid, auto_login: true } },
    });
    openMenu();
    fireEvent.click(entry("Выйти из учетной записи"));
    await settle(bridge);

    expect(accountMoves(bridge.calls)).toEqual([
      ["try_logout", anna.token],
      ["pause_download", "a"],
      ["set_storage_value", "a"],
      ["pause_download", "b"],
      ["set_storage_value", "b"],
    ]);
    expect(bridge.persistent.get("accounts")).toEqual([savedOf("Boris")]);
    expect(bridge.persistent.get("current_account")).toBe("");
    expect(shownAtPause).toEqual(["launcher", "launcher"]);
    expect(screenName()).toBe("login");
    expect(bootstrap()).toBe("false");
  });

  // The player leaves while a play flow of the build is in its check: what the check answers
  // afterwards leads nowhere.
  it.each([
    ["Выйти из учетной записи", "login"],
    ["Сменить учетную запись", "change"],
  ])("%s during the full check stops the play flow: no download with the old token, no game", async (move, screenAfter) => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const check = held();
    let checks = 0;
    const withFiles = { ...outputOf("a"), files: [{ download_path: "../output/a/x.jar", size: 1, md5: [], name: "x.jar" }] };
    const { bridge, screenName } = await open({
      commands: {
        ...mainPageCommands,
        ...commands,
        try_logout: answer(true),
        pause_download: answer(null),
        get_outputs: answer([withFiles]),
        // The quick check on entry answers at once, the full check is held.
        check_client_updates: (args) => (checks++ === 0 ? [] : check.command(args)),
        client_update: answer(true),
        start_game: answer(true),
      },
      stores: { persistent: { selected_client: "a" }, session: { outputs: [withFiles, outputOf("b")] } },
    });
    fireEvent.click(document.querySelector("[data-play-button]") as HTMLButtonElement);
    await settle(bridge).catch(() => undefined);
    expect(bridge.commandNames()).toContain("get_outputs");
    openMenu();
    fireEvent.click(entry(move));
    await settle(bridge).catch(() => undefined);
    expect(screenName()).toBe(screenAfter);
    await check.release([["../output/a/x.jar", 1]]);
    await settle(bridge);
    expect(bridge.commandNames()).not.toContain("client_update");
    expect(bridge.commandNames()).not.toContain("start_game");
    expect(bridge.session.get("a")).toBe(PlayState.PLAY);
  });
});

describe("the settings queue across pages", () => {
  it("a drag on the memory bar, then the main page and its install dialog's box: the last value dragged is stored", async () => {
    const withFile = { ...outputOf("a"), files: [{ download_path: "../output/a/x.jar", size: 1, md5: [], name: "x.jar" }] };
    const record = { id: "a", build: 1, dir: "/games/a", settings: settingsOf("/games/a", 4096) };
    // A store whose writes take 100 ms each, as the enciphered file's do on a busy machine.
    const persistent = new Map<string, unknown>([
      ["selected_client", "a"],
      ["installed_clients", [record]],
    ]);
    const copy = (value: unknown) => JSON.parse(JSON.stringify(value)) as unknown;
    const { bridge } = await open({
      commands: {
        ...mainPageCommands,
        "shell:autostart_is_enabled": answer(false),
        get_outputs: answer([withFile]),
        check_client_updates: answer([["../output/a/x.jar", 1]]),
        get_manager_value: ({ name }) => copy(persistent.get(String(name)) ?? null),
        set_manager_value: ({ name, value }) =>
          new Promise((resolve) =>
            setTimeout(() => {
              persistent.set(String(name), copy(value));
              resolve(null);
            }, 100),
          ),
      },
      stores: { session: { outputs: [withFile] } },
    });
    fireEvent.click(screen.getByRole("button", { name: "Настройки" }));
    await advance(500);
    await settle(bridge);

    const bar = document.querySelector("[data-memory-bar]") as HTMLElement;
    vi.spyOn(bar, "getBoundingClientRect").mockReturnValue({ left: 100, width: 870 } as DOMRect);
    fireEvent.mouseDown(bar, { button: 0, clientX: 120 });
    const xs = Array.from({ length: 20 }, (_, n) => 130 + n * 37);
    for (const x of xs) fireEvent.mouseMove(window, { clientX: x });
    fireEvent.mouseUp(window, { button: 0, clientX: xs.at(-1) });
    const dragged = memoryAt((xs.at(-1) as number) - 100, 870);
    expect(bar).toHaveAttribute("aria-valuenow", String(dragged));

    fireEvent.click(nav("main"));
    await advance(1000);
    await settle(bridge);
    fireEvent.click(document.querySelector("[data-play-button]") as HTMLButtonElement);
    await advance(1000);
    await settle(bridge);
    const dialog = document.querySelector("[data-install-dialog]") as HTMLElement;
    fireEvent.click(within(dialog).getByRole("checkbox", { name: "Автоматическое обновление" }));
    await advance(1000);
    await settle(bridge);

    const settings = (persistent.get("installed_clients") as (typeof record)[])[0]?.settings;
    expect(settings).toEqual({ ...record.settings, ram: dragged, network: { ...record.settings.network, auto_update: false } });
    // The drag's values waiting behind the first write came down to one write.
    expect(bridge.writes("persistent").filter((name) => name === "installed_clients").length).toBeLessThanOrEqual(3);
  });
});
