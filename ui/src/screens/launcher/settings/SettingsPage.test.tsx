import { fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { InstalledClient, Settings } from "../../../native";
import { answer, installFakeBridge, type FakeBridge, type FakeCommand } from "../../../test/fakeBridge";
import { outputOf, settingsOf } from "../../../test/records";
import { advance, held, settle } from "../../../test/renderRoute";
import { createLauncherRuntime, LauncherRuntimeProvider, type LauncherRuntime } from "../../../app/launcherRuntime";
import { BUILD_IN_USE_TEXT, recommendedRamNote, SettingsPage } from "./SettingsPage";

const ID = "main-1";
const defaults: Settings = { game_dir: "/defaults", ram: 1024, debug: true, network: { auto_update: false, range_kb: 300 } };
const stored: InstalledClient = { id: ID, build: 1, dir: "/games/main-1", settings: settingsOf("/games/main-1", 4096) };

let runtime: LauncherRuntime;

function open(commands: Record<string, FakeCommand> = {}, installed: InstalledClient[] = [stored]) {
  const bridge = installFakeBridge(
    {
      "shell:autostart_is_enabled": answer(true),
      "shell:autostart_disable": answer(null),
      "shell:autostart_enable": answer(null),
      get_default_settings: answer(defaults),
      get_recommended_ram: answer(6144),
      ...commands,
    },
    { persistent: { installed_clients: installed }, session: { outputs: [outputOf(ID)] } },
  );
  const { container } = render(
    <StrictMode>
      <LauncherRuntimeProvider runtime={runtime}>
        <SettingsPage buildId={ID} />
      </LauncherRuntimeProvider>
    </StrictMode>,
  );
  const page = () => container.querySelector("[data-page='settings']");
  return { bridge, page };
}

async function openLoaded(commands: Record<string, FakeCommand> = {}, installed: InstalledClient[] = [stored]) {
  const opened = open(commands, installed);
  await advance(500);
  await settle(opened.bridge);
  return opened;
}

const storedSettings = (bridge: FakeBridge) =>
  (bridge.persistent.get("installed_clients") as InstalledClient[]).find((entry) => entry.id === ID)?.settings;
const overlayOpen = () => screen.queryByRole("progressbar") !== null;
const field = (marker: string) => document.querySelector<HTMLInputElement>(`[${marker}]`) as HTMLInputElement;
const press = (name: string) => fireEvent.click(screen.getByRole("button", { name }));
const box = (name: string) => screen.getByRole("checkbox", { name });

/** Runs what is due until `command` is the call in flight (the page awaits it). */
async function awaiting(bridge: FakeBridge, command: string) {
  for (let round = 0; round < 100; round += 1) {
    await advance(0);
    if (bridge.pending === 1 && bridge.calls.at(-1)?.command === command) return;
  }
  throw new Error(`the page never awaited ${command}`);
}

beforeEach(() => {
  vi.useFakeTimers();
  runtime = createLauncherRuntime();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("SettingsPage entry", () => {
  it("holds the overlay 500 ms, then shows the stored settings and the start with the system", async () => {
    const { bridge, page } = open();
    await advance(499);
    expect(overlayOpen()).toBe(true);
    expect(bridge.calls).toEqual([]);
    await advance(1);
    await settle(bridge);

    expect(overlayOpen()).toBe(false);
    expect(page()).toHaveAttribute("data-loaded", "true");
    expect(field("data-memory-field").value).toBe("4096");
    expect(field("data-speed-field").value).toBe("0");
    expect(field("data-game-dir").value).toBe("/games/main-1");
    expect(box("Запуск в дебаг режиме")).not.toBeChecked();
    expect(box("Автоматическое обновление")).toBeChecked();
    expect(box("Запускать лаунчер вместе с компьютером")).toBeChecked();
    expect(bridge.writes("persistent")).toEqual([]);
    // The record, then the start with the system, then the memory an empty field stands for.
    expect(bridge.commandNames().filter((name) => name !== "get_storage_value")).toEqual([
      "get_manager_value",
      "shell:autostart_is_enabled",
      "get_recommended_ram",
    ]);
  });

  it("closes the overlay and shows nothing for a build without settings", async () => {
    const bridge = installFakeBridge({}, { persistent: {}, session: { outputs: [] } });
    const { container } = render(
      <LauncherRuntimeProvider runtime={runtime}>
        <SettingsPage buildId="gone" />
      </LauncherRuntimeProvider>,
    );
    await advance(500);
    await settle(bridge);
    expect(overlayOpen()).toBe(false);
    expect(container.querySelector("[data-page='settings']")).toHaveAttribute("data-loaded", "false");
  });
});

describe("SettingsPage fields", () => {
  it.each([
    ["data-memory-field", "20000", "16384", { ram: 16384 }],
    ["data-memory-field", "", "0", { ram: 0 }],
    ["data-memory-field", "-5", "0", { ram: 0 }],
    ["data-memory-field", "3000", "3000", { ram: 3000 }],
    ["data-speed-field", "100000", "100000", { network: { auto_update: true, range_kb: 100000 } }],
    ["data-speed-field", "-1", "0", { network: { auto_update: true, range_kb: 0 } }],
    ["data-speed-field", "", "0", { network: { auto_update: true, range_kb: 0 } }],
  ])("%s typed %j shows %j and is stored at once", async (marker, typed, shown, change) => {
    const { bridge } = await openLoaded();
    fireEvent.input(field("data-speed-field"), { target: { value: "50" } });
    fireEvent.input(field(marker), { target: { value: typed } });
    await settle(bridge);
    expect(field(marker).value).toBe(shown);
    const before = { ...stored.settings, network: { ...stored.settings.network, range_kb: 50 } };
    expect(storedSettings(bridge)).toEqual({ ...before, ...change });
  });

  // Preact's runtime does not put a field back when a change leaves the stored value as it was.
  it.each([
    ["the speed field at 0 with -1 typed", "data-speed-field", { network: { auto_update: true, range_kb: 0 } }, "-1", "0"],
    ["the memory field at 16384 with 20000 typed", "data-memory-field", { ram: 16384 }, "20000", "16384"],
    ["the memory field at 16384 with one more digit typed", "data-memory-field", { ram: 16384 }, "163840", "16384"],
    ["the memory field at 0 with -3 typed", "data-memory-field", { ram: 0 }, "-3", "0"],
  ])("%s shows the value stored", async (_case, marker, start, typed, shown) => {
    const settings = { ...stored.settings, ...start };
    const { bridge } = await openLoaded({}, [{ ...stored, settings }]);
    fireEvent.input(field(marker), { target: { value: typed } });
    await settle(bridge);
    expect(field(marker).value).toBe(shown);
    expect(storedSettings(bridge)).toEqual(settings);
  });

  it("the start-with-the-system box shows the state it had when the shell's call fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    let asked = 0;
    const { bridge } = await openLoaded({
      "shell:autostart_is_enabled": () => {
        if (asked++ > 0) throw "no autostart folder";
        return true;
      },
    });
    const autostart = box("Запускать лаунчер вместе с компьютером");
    fireEvent.click(autostart);
    await settle(bridge);
    // The input's tick is what fills the drawn box; the mark is drawn from the page's state.
    expect(autostart).toBeChecked();
    expect(autostart.closest(".checkbox")?.querySelector(".checkbox__mark")).not.toBeNull();
  });

  it("the memory bar follows a drag over the whole window, and its fill follows the value", async () => {
    const { bridge } = await openLoaded();
    const bar = document.querySelector("[data-memory-bar]") as HTMLElement;
    // 870 px wide at x = 100: segments of 100 px, 10 px apart.
    vi.spyOn(bar, "getBoundingClientRect").mockReturnValue({ left: 100, width: 870 } as DOMRect);
    const fills = () => Array.from(bar.querySelectorAll<HTMLElement>("[data-segment]"), (fill) => fill.style.width);

    fireEvent.mouseDown(bar, { button: 0, clientX: 100 });
    expect(bar).toHaveAttribute("aria-valuenow", "0");
    fireEvent.mouseMove(window, { clientX: 425 });
    expect(bar).toHaveAttribute("aria-valuenow", "6144");
    expect(fills()).toEqual(["100%", "100%", "100%", "0%", "0%", "0%", "0%", "0%"]);
    fireEvent.mouseMove(window, { clientX: 2000 });
    expect(bar).toHaveAttribute("aria-valuenow", "16384");
    fireEvent.mouseMove(window, { clientX: -300 });
    expect(bar).toHaveAttribute("aria-valuenow", "0");
    fireEvent.mouseUp(window, { button: 0, clientX: 150 });
    expect(fills()).toEqual(["50%", "0%", "0%", "0%", "0%", "0%", "0%", "0%"]);
    fireEvent.mouseMove(window, { clientX: 900 });
    await settle(bridge);

    expect(bar).toHaveAttribute("aria-valuenow", "1024");
    expect(field("data-memory-field").value).toBe("1024");
    expect(storedSettings(bridge)?.ram).toBe(1024);
  });
});

describe("SettingsPage actions", () => {
  it("the start-with-the-system box switches what the shell says now", async () => {
    let enabled = true;
    const { bridge } = await openLoaded({
      "shell:autostart_is_enabled": () => enabled,
      "shell:autostart_disable": () => {
        enabled = false;
        return null;
      },
      "shell:autostart_enable": () => {
        enabled = true;
        return null;
      },
    });
    fireEvent.click(box("Запускать лаунчер вместе с компьютером"));
    await settle(bridge);
    expect(box("Запускать лаунчер вместе с компьютером")).not.toBeChecked();
    fireEvent.click(box("Запускать лаунчер вместе с компьютером"));
    await settle(bridge);
    expect(box("Запускать лаунчер вместе с компьютером")).toBeChecked();
    expect(bridge.commandNames().filter((name) => /enable$|disable$/.test(name))).toEqual([
      "shell:autostart_disable",
      "shell:autostart_enable",
    ]);
  });

  it("Сбросить настройки restores the defaults and the recommended memory, keeps the folder and switches the start off", async () => {
    const { bridge } = await openLoaded();
    fireEvent.input(field("data-memory-field"), { target: { value: "9000" } });
    press("Сбросить настройки");
    await settle(bridge);

    const reset = { game_dir: "/games/main-1", ram: 6144, debug: true, network: { auto_update: false, range_kb: 300 } };
    expect(storedSettings(bridge)).toEqual(reset);
    expect(field("data-memory-field").value).toBe("6144");
    expect(field("data-game-dir").value).toBe("/games/main-1");
    expect(box("Запуск в дебаг режиме")).toBeChecked();
    expect(box("Запускать лаунчер вместе с компьютером")).not.toBeChecked();
    expect(bridge.commandNames()).toContain("shell:autostart_disable");
  });

  it.each([
    ["C:\\", "C:\\main-1"],
    ["D:\\Games", "D:\\Games\\main-1"],
    ["/home/anna/games", "/home/anna/games/main-1"],
  ])("Сменить папку to %j stores %j and moves the game there under the overlay", async (picked, folder) => {
    const move = held();
    const { bridge } = await openLoaded({ "shell:pick_folder": answer(picked), move_from_to: move.command });
    press("Сменить папку");
    await awaiting(bridge, "move_from_to");

    expect(overlayOpen()).toBe(true);
    expect(field("data-game-dir").value).toBe(folder);
    expect(bridge.persistent.get("installed_clients")).toEqual([
      { ...stored, dir: folder, settings: { ...stored.settings, game_dir: folder } },
    ]);
    expect(bridge.calls.at(-1)).toEqual({ command: "move_from_to", args: { from: "/games/main-1", to: folder } });
    move.release(true);
    await settle(bridge);
    expect(overlayOpen()).toBe(false);
  });

  it("a cancelled folder picker changes nothing and closes the overlay", async () => {
    const { bridge } = await openLoaded({ "shell:pick_folder": answer(null) });
    press("Сменить папку");
    await settle(bridge);
    expect(overlayOpen()).toBe(false);
    expect(field("data-game-dir").value).toBe("/games/main-1");
    expect(bridge.writes("persistent")).toEqual([]);
    expect(bridge.commandNames()).not.toContain("move_from_to");
  });

  it("Удалить игру asks first: Отмена and Escape keep the game", async () => {
    const { bridge } = await openLoaded({ recursive_delete: answer(false) });
    press("Удалить игру");
    const dialog = screen.getByRole("alertdialog");
    expect(dialog).toHaveTextContent("Папка «/games/main-1» будет удалена со всеми файлами.");
    expect(screen.getByRole("button", { name: "Отмена" })).toHaveFocus();
    press("Отмена");
    expect(screen.queryByRole("alertdialog")).toBeNull();
    press("Удалить игру");
    fireEvent.keyDown(window, { key: "Escape" });
    await settle(bridge);
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(bridge.commandNames()).not.toContain("recursive_delete");
  });

  it("Удалить игру deletes the folder under the overlay and keeps the build's entry", async () => {
    const removal = held();
    const { bridge } = await openLoaded({ recursive_delete: removal.command });
    press("Удалить игру");
    press("Удалить");
    await awaiting(bridge, "recursive_delete");
    expect(overlayOpen()).toBe(true);
    expect(bridge.calls.at(-1)).toEqual({ command: "recursive_delete", args: { path: "/games/main-1" } });
    removal.release(false);
    await settle(bridge);
    expect(overlayOpen()).toBe(false);
    expect(bridge.persistent.get("installed_clients")).toEqual([stored]);
  });

  it.each([
    ["Открыть логи", "open_folder", { path: "/games/main-1/client/logs" }],
    ["Тех. Поддержка", "open_website", {}],
  ])("%s calls %s with %j", async (name, command, args) => {
    const { bridge } = await openLoaded({ [command]: answer(null) });
    press(name);
    await settle(bridge);
    expect(bridge.calls.at(-1)).toEqual({ command, args });
  });
});

describe("SettingsPage and the build's state", () => {
  it("disables Сменить папку and Удалить игру, saying why, while a play flow of the build runs", async () => {
    let end: () => void = () => undefined;
    runtime.plays.run(ID, () => new Promise<void>((resolve) => (end = resolve)));
    const { bridge } = await openLoaded();
    expect(screen.getByRole("button", { name: "Сменить папку" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Удалить игру" })).toBeDisabled();
    expect(document.querySelector("[data-in-use]")).toHaveTextContent(BUILD_IN_USE_TEXT);
    expect(screen.getByRole("button", { name: "Удалить игру" })).toHaveAccessibleDescription(BUILD_IN_USE_TEXT);
    end();
    await settle(bridge);
    expect(screen.getByRole("button", { name: "Сменить папку" })).toBeEnabled();
    expect(screen.getByRole("button", { name: "Удалить игру" })).toBeEnabled();
    expect(document.querySelector("[data-in-use]")).toBeNull();
  });

  it("says that an empty or zero memory means the recommended amount at the start", async () => {
    const { bridge } = await openLoaded();
    expect(document.querySelector("[data-memory-hint]")).toBeNull();
    fireEvent.input(field("data-memory-field"), { target: { value: "" } });
    await settle(bridge);
    expect(document.querySelector("[data-memory-hint]")).toHaveTextContent(recommendedRamNote(6144));
    expect(storedSettings(bridge)?.ram).toBe(0);
  });

  it("the memory bar takes the keyboard: arrows step by 512 MB, Home and End to the ends", async () => {
    const { bridge } = await openLoaded();
    const bar = document.querySelector("[data-memory-bar]") as HTMLElement;
    expect(bar).toHaveAttribute("tabindex", "0");
    fireEvent.keyDown(bar, { key: "ArrowRight" });
    expect(bar).toHaveAttribute("aria-valuenow", "4608");
    fireEvent.keyDown(bar, { key: "End" });
    fireEvent.keyDown(bar, { key: "ArrowUp" });
    expect(bar).toHaveAttribute("aria-valuenow", "16384");
    fireEvent.keyDown(bar, { key: "Home" });
    await settle(bridge);
    expect(storedSettings(bridge)?.ram).toBe(0);
  });
});

describe("SettingsPage save order", () => {
  it.each([
    ["Сменить папку", { "shell:pick_folder": answer("/mnt/big"), move_from_to: answer(true) }, { game_dir: "/mnt/big/main-1", ram: 4096, debug: false, network: { auto_update: true, range_kb: 77 } }],
    ["Сбросить настройки", {}, { game_dir: "/games/main-1", ram: 6144, debug: true, network: { auto_update: false, range_kb: 300 } }],
  ])("%s after a field change waits for that change's save, and neither undoes the other", async (button, commands, expected) => {
    // "installed_clients" kept here, so that a write can be held in flight.
    let installed: InstalledClient[] = [stored];
    let holding = false;
    const held: (() => void)[] = [];
    const { bridge } = await openLoaded({
      ...commands,
      get_manager_value: ({ name }) => (name === "installed_clients" ? installed : null),
      set_manager_value: ({ name, value }) => {
        const write = () => {
          if (name === "installed_clients") installed = JSON.parse(JSON.stringify(value)) as InstalledClient[];
          return null;
        };
        return holding ? new Promise((resolve) => held.push(() => resolve(write()))) : write();
      },
    });
    holding = true;
    fireEvent.input(field("data-speed-field"), { target: { value: "77" } });
    press(button);
    for (let round = 0; round < 10; round += 1) await advance(0);
    // Only the field's save is in flight: the button's read and write wait behind it.
    expect(held).toHaveLength(1);
    holding = false;
    held.shift()?.();
    await settle(bridge);
    expect(installed[0]?.settings).toEqual(expected);
  });
});
