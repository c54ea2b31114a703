// A stored list with an entry the page does not understand, or one that is no list at all, on
// every screen that reads it: nothing stored is lost, and the player always has a way forward.
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Json } from "../native";
import { createLauncherRuntime, LauncherRuntimeProvider } from "../app/launcherRuntime";
import { SettingsPage } from "../screens/launcher/settings/SettingsPage";
import { answer, installFakeBridge, type FakeBridge } from "../test/fakeBridge";
import { outputOf, profileOf, savedOf, settingsOf } from "../test/records";
import { advance, renderRoute, settle } from "../test/renderRoute";
import { movedAsideTexts, type ListName } from "./storedValues";

const build = outputOf("a");
const installedA = { id: "a", build: 1, dir: "/games/a", settings: settingsOf("/games/a", 3072) };
const defaults = settingsOf("/defaults", 1024);
// The entry made for build "a" when the page finds none.
const madeA = { id: "a", build: 1, dir: "/defaults/a/a", settings: { ...defaults, game_dir: "/defaults/a/a", ram: 2048 } };

const commands = {
  try_authorize: answer(profileOf("Boris")),
  get_outputs: answer([build]),
  get_default_settings: answer(defaults),
  get_recommended_ram: answer(2048),
  get_available_volume_space: answer(0),
  check_client_updates: answer([]),
  "shell:autostart_is_enabled": answer(false),
};

type Screen = {
  list: ListName;
  name: string;
  /** What else is stored; `list` is added by each case. */
  persistent: Record<string, Json>;
  /** A valid entry the screen uses when it is stored. */
  valid: Json;
  show(): void;
  /** Waits until the screen has read the list. */
  ready(bridge: FakeBridge): Promise<void>;
  /** The screen shows that it uses `valid`. */
  uses(): void;
  /** Makes the screen write the list. */
  write(bridge: FakeBridge): Promise<void>;
  /** The entries the screen wrote after `write`, beside those it kept. */
  written: Json[];
  /** What the screen shows once the list was moved aside and it starts empty. */
  startsEmpty(): void;
};

const field = (marker: string) => document.querySelector(`[${marker}]`) as HTMLInputElement;

function settingsPage() {
  render(
    <StrictMode>
      <LauncherRuntimeProvider runtime={createLauncherRuntime()}>
        <SettingsPage buildId="a" />
      </LauncherRuntimeProvider>
    </StrictMode>,
  );
}

const screens: Screen[] = [
  {
    list: "accounts",
    name: "the sign-in screen",
    persistent: { current_account: "uuid-Anna", keep_password: true },
    valid: savedOf("Anna"),
    show: () => renderRoute("/login", { bootstrap: false }),
    ready: settle,
    uses: () => expect(screen.getByLabelText<HTMLInputElement>("Логин:").value).toBe("Anna"),
    async write(bridge) {
      fireEvent.input(screen.getByLabelText("Логин:"), { target: { value: "Boris" } });
      fireEvent.input(screen.getByLabelText("Пароль:", { selector: "input" }), { target: { value: "secret-1" } });
      fireEvent.click(screen.getByRole("button", { name: "Войти" }));
      await advance(1000);
      await settle(bridge);
    },
    written: [savedOf("Anna"), savedOf("Boris")],
    startsEmpty: () => expect(screen.getByLabelText<HTMLInputElement>("Логин:").value).toBe(""),
  },
  {
    list: "accounts",
    name: "the account screen",
    persistent: { current_account: "uuid-Boris" },
    valid: savedOf("Anna"),
    show: () => renderRoute("/change"),
    ready: settle,
    uses: () => expect(screen.getAllByRole("option").map((option) => option.textContent)).toEqual(["Anna", "BorisТекущий аккаунт"]),
    async write(bridge) {
      fireEvent.click(screen.getByText("Anna"));
      fireEvent.click(screen.getByRole("button", { name: "Удалить аккаунт" }));
      await settle(bridge);
    },
    written: [savedOf("Boris")],
    startsEmpty: () => expect(screen.queryAllByRole("option")).toEqual([]),
  },
  {
    list: "installed_clients",
    name: "the main page",
    persistent: { selected_client: "a" },
    valid: installedA,
    show: () => renderRoute("/launcher"),
    ready: settle,
    uses: () => expect(document.querySelector("[data-page='main']")).toHaveAttribute("data-build", "a"),
    async write(bridge) {
      fireEvent.click(document.querySelector("[data-play-button]") as HTMLElement);
      await settle(bridge);
      fireEvent.click(screen.getByRole("checkbox", { name: "Автоматическое обновление" }));
      await settle(bridge);
    },
    written: [{ ...installedA, settings: { ...installedA.settings, network: { ...installedA.settings.network, auto_update: false } } }],
    startsEmpty: () => expect(document.querySelector("[data-page='main']")).toHaveAttribute("data-build", "a"),
  },
  {
    list: "installed_clients",
    name: "the settings page",
    persistent: {},
    valid: installedA,
    show: settingsPage,
    async ready(bridge) {
      await advance(500);
      await settle(bridge);
    },
    uses: () => expect(field("data-memory-field").value).toBe("3072"),
    async write(bridge) {
      fireEvent.input(field("data-memory-field"), { target: { value: "5000" } });
      await settle(bridge);
    },
    written: [{ ...installedA, settings: { ...installedA.settings, ram: 5000 } }],
    startsEmpty: () => expect(field("data-memory-field").value).toBe("2048"),
  },
];

// What another launcher may have written: entries of a shape this one does not keep.
const foreign: Record<ListName, Json> = {
  accounts: { uuid: "uuid-Old", name: "Old", token: "kept as it was" },
  installed_clients: { id: "b", version: "2.0", path: "/games/b" },
};

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
});

describe.each(screens)("$list on $name", (target) => {
  const open = async (list: Json) => {
    const bridge = installFakeBridge(commands, {
      persistent: { ...target.persistent, [target.list]: list },
      session: { session_account: profileOf("Anna"), outputs: [build] },
    });
    target.show();
    await target.ready(bridge);
    return bridge;
  };

  it("keeps an entry it does not understand as it was stored, and uses the others", async () => {
    const extra = target.list === "accounts" ? [savedOf("Boris")] : [];
    const bridge = await open([foreign[target.list], target.valid, ...extra]);
    target.uses();
    expect(screen.queryByRole("status")).toBeNull();
    await target.write(bridge);
    expect(bridge.persistent.get(target.list)).toEqual([foreign[target.list], ...target.written]);
  });

  it("moves a value that is no list aside once, tells the player once and starts from an empty list", async () => {
    const damaged = { entries: "not a list" };
    const bridge = await open(damaged);
    expect(screen.getByRole("status")).toHaveTextContent(movedAsideTexts[target.list]);
    expect(screen.getByRole("status")).not.toHaveTextContent("Ошибка!");
    expect(bridge.persistent.get(`${target.list}.damaged`)).toEqual(damaged);
    expect(bridge.persistent.get(target.list)).toEqual(target.list === "installed_clients" ? [madeA] : []);
    target.startsEmpty();

    // Once: shown again, the screen finds an ordinary list.
    cleanup();
    target.show();
    await target.ready(bridge);
    expect(screen.queryByRole("status")).toBeNull();
    expect(Object.keys(bridge.persistent.snapshot()).filter((name) => name.includes(".damaged"))).toEqual([`${target.list}.damaged`]);
  });
});
