import { fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { answer, fail, installFakeBridge, type FakeCommand, type FakeStoreContents } from "../../test/fakeBridge";
import { outputOf, profileOf, savedOf } from "../../test/records";
import { advance, renderRoute, settle } from "../../test/renderRoute";

const ann = profileOf("Anna");
const WRONG = "Неверный логин или пароль";

function open(options: { bootstrap?: boolean; commands?: Record<string, FakeCommand>; stores?: FakeStoreContents } = {}) {
  const bridge = installFakeBridge({ get_outputs: answer([]), ...options.commands }, options.stores);
  const route = renderRoute("/login", { bootstrap: options.bootstrap ?? false });
  return { bridge, ...route };
}

const loginField = () => screen.getByLabelText<HTMLInputElement>("Логин:");
const passwordField = () => screen.getByLabelText<HTMLInputElement>("Пароль:");
const submitButton = () => screen.getByRole("button", { name: "Войти" });
const overlayOpen = () => screen.queryByRole("progressbar") !== null;

function type(login: string, password: string) {
  fireEvent.input(loginField(), { target: { value: login } });
  fireEvent.input(passwordField(), { target: { value: password } });
}

/** Types, presses "Войти" and lets the 1 s wait pass. */
async function signInAs(login: string, password: string) {
  type(login, password);
  fireEvent.click(submitButton());
  await advance(1000);
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("SignInScreen form", () => {
  it.each([
    ["abc", "abcd", false],
    ["abcd", "abc", false],
    ["abcd", "abcd", true],
    ["developer", "quillstone", true],
  ])("login %j and password %j: Войти enabled %s", async (login, password, enabled) => {
    const { bridge } = open();
    await settle(bridge);
    type(login, password);
    expect(submitButton().hasAttribute("disabled")).toBe(!enabled);
  });

  it.each([
    ["Запомнить пароль", "keep_password"],
    ["Автоматическое подключение", "auto_login"],
  ])("%s stores its state under %s as it changes", async (label, name) => {
    const { bridge } = open();
    await settle(bridge);
    fireEvent.click(screen.getByRole("checkbox", { name: label }));
    await settle(bridge);
    expect(bridge.persistent.get(name)).toBe(true);
    fireEvent.click(screen.getByRole("checkbox", { name: label }));
    await settle(bridge);
    expect(bridge.persistent.get(name)).toBe(false);
  });

  it("opens the password reminder and the registration links", async () => {
    const { bridge } = open({ commands: { open_forgot: answer(null), open_reg: answer(null) } });
    await settle(bridge);
    fireEvent.click(screen.getByRole("button", { name: "Забыл пароль?" }));
    fireEvent.click(screen.getByRole("button", { name: "Зарегистрироваться" }));
    await settle(bridge);
    expect(bridge.commandNames().filter((name) => name.startsWith("open_"))).toEqual(["open_forgot", "open_reg"]);
  });

  it("what the player changes before the stored values arrive is not overwritten by them", async () => {
    const { bridge } = open({
      stores: { persistent: { accounts: [savedOf("Anna")], current_account: ann.uuid, keep_password: true, last_pass: "old-pass" } },
    });
    type("visitor", "visitor-pass");
    fireEvent.click(screen.getByRole("checkbox", { name: "Автоматическое подключение" }));
    await settle(bridge);
    expect(loginField().value).toBe("visitor");
    expect(passwordField().value).toBe("visitor-pass");
    expect(screen.getByRole<HTMLInputElement>("checkbox", { name: "Автоматическое подключение" }).checked).toBe(true);
    expect(bridge.persistent.get("auto_login")).toBe(true);
  });

  it("clearing Запомнить пароль keeps last_pass, and the next entry no longer fills it in", async () => {
    const { bridge } = open({ stores: { persistent: { keep_password: true, last_pass: "old-pass" } } });
    await settle(bridge);
    expect(passwordField().value).toBe("old-pass");
    fireEvent.click(screen.getByRole("checkbox", { name: "Запомнить пароль" }));
    await settle(bridge);
    expect(bridge.persistent.snapshot()).toEqual({ keep_password: false, last_pass: "old-pass" });
  });
});

describe("signIn", () => {
  it("holds the overlay 1 s, then signs in, remembers the account and goes to the launcher", async () => {
    const { bridge, screenName } = open({
      commands: { try_authorize: answer(ann), get_outputs: answer([outputOf("a"), outputOf("b", true)]) },
      stores: { persistent: { keep_password: true, accounts: [savedOf("Bob")] } },
    });
    await settle(bridge);
    type("Anna", "secret-1");
    fireEvent.click(submitButton());
    await advance(999);
    expect(overlayOpen()).toBe(true);
    expect(bridge.commandNames()).not.toContain("try_authorize");
    await advance(1);

    expect(screenName()).toBe("launcher");
    expect(overlayOpen()).toBe(false);
    const calls = bridge.calls.map(({ command, args }) => [command, args?.name ?? args]);
    // The launcher screen's own reading, which starts with "last_page", follows the move.
    const flowEnd = calls.findIndex(([command, name]) => command === "get_manager_value" && name === "last_page");
    expect(calls.slice(calls.findIndex(([command]) => command === "try_authorize"), flowEnd)).toEqual([
      ["try_authorize", { username: "Anna", password: "secret-1" }],
      ["set_manager_value", "last_pass"],
      ["get_manager_value", "accounts"],
      ["set_manager_value", "accounts"],
      ["set_manager_value", "current_account"],
      ["set_storage_value", "session_account"],
      ["get_outputs", { token: ann.token }],
      ["set_storage_value", "outputs"],
      ["set_manager_value", "selected_client"],
    ]);
    expect(bridge.persistent.snapshot()).toEqual({
      keep_password: true,
      last_pass: "secret-1",
      accounts: [savedOf("Bob"), { uuid: ann.uuid, login: "Anna", refresh: ann.refresh }],
      current_account: ann.uuid,
      selected_client: "b",
    });
    expect(bridge.session.snapshot()).toEqual({ session_account: ann, outputs: [outputOf("a"), outputOf("b", true)] });
  });

  it("without Запомнить пароль remembers nothing of the account", async () => {
    const { bridge, screenName } = open({
      commands: { try_authorize: answer(ann) },
      stores: { persistent: { accounts: [savedOf("Bob")], current_account: "uuid-Bob", last_pass: "bob-pass" } },
    });
    await settle(bridge);
    await signInAs("Anna", "secret-1");
    expect(screenName()).toBe("launcher");
    expect(bridge.writes("persistent")).toEqual([]);
    expect(bridge.session.get("session_account")).toEqual(ann);
  });

  it("a second sign-in of the same account moves it to the end with the newer refresh token", async () => {
    const { bridge } = open({
      commands: { try_authorize: answer(profileOf("Anna", "refresh-new")) },
      stores: { persistent: { keep_password: true, accounts: [savedOf("Anna", "refresh-old"), savedOf("Bob")] } },
    });
    await settle(bridge);
    await signInAs("Anna", "secret-1");
    expect(bridge.persistent.get("accounts")).toEqual([savedOf("Bob"), savedOf("Anna", "refresh-new")]);
  });

  it.each([
    ["the first build marked main", [outputOf("a"), outputOf("b", true), outputOf("c", true)], "b"],
    ["the old choice when none is main", [outputOf("a"), outputOf("b")], "old"],
    ["the old choice when there are no builds", [], "old"],
  ])("selects %s", async (_case, outputs, selected) => {
    const { bridge } = open({
      commands: { try_authorize: answer(ann), get_outputs: answer(outputs) },
      stores: { persistent: { selected_client: "old" } },
    });
    await settle(bridge);
    await signInAs("Anna", "secret-1");
    expect(bridge.persistent.get("selected_client")).toBe(selected);
    expect(bridge.session.get("outputs")).toEqual(outputs);
  });

  it("Enter in either field starts nothing; Войти does", async () => {
    const { bridge, screenName } = open({ commands: { try_authorize: answer(ann) } });
    await settle(bridge);
    expect(loginField()).toHaveFocus();
    type("Anna", "secret-1");
    fireEvent.keyDown(loginField(), { key: "Enter" });
    fireEvent.keyDown(passwordField(), { key: "Enter" });
    await advance(1000);
    await settle(bridge);
    expect(bridge.commandNames()).not.toContain("try_authorize");
    expect(overlayOpen()).toBe(false);
    fireEvent.click(submitButton());
    await advance(1000);
    await settle(bridge);
    expect(bridge.calls.find((call) => call.command === "try_authorize")?.args).toEqual({ username: "Anna", password: "secret-1" });
    expect(screenName()).toBe("launcher");
  });

  it.each([
    ["a wrong password", { try_authorize: fail(WRONG) }, WRONG],
    ["a failed store write", { try_authorize: answer(ann), set_storage_value: fail("store unavailable") }, "store unavailable"],
  ])("%s shows its text, empties the password and closes the overlay", async (_case, commands, text) => {
    const { bridge, screenName } = open({ commands });
    await settle(bridge);
    await signInAs("Anna", "secret-1");

    expect(screen.getByRole("alert")).toHaveTextContent(`Ошибка!${text}`);
    expect(passwordField().value).toBe("");
    expect(loginField().value).toBe("Anna");
    expect(overlayOpen()).toBe(false);
    expect(submitButton().closest("[inert]")).toBeNull();
    expect(screenName()).toBe("login");

    await advance(3999);
    expect(screen.queryByRole("alert")).not.toBeNull();
    await advance(1);
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("on entry", () => {
  const remembered = { accounts: [savedOf("Bob"), savedOf("Anna")], current_account: "uuid-Anna" };

  it("reads the remembered accounts before the current account", async () => {
    const { bridge } = open({ stores: { persistent: remembered } });
    await settle(bridge);
    const reads = bridge.calls.filter((call) => call.command === "get_manager_value").map((call) => call.args?.name);
    expect(reads).toEqual(["auto_login", "keep_password", "last_pass", "accounts", "current_account"]);
  });

  it.each([
    [true, false],
    [false, true],
  ])("bootstrap %s with auto_login %s does not resume: the form waits with the login and the kept password", async (bootstrap, autoLogin) => {
    const { bridge, screenName } = open({
      bootstrap,
      stores: { persistent: { ...remembered, auto_login: autoLogin, keep_password: true, last_pass: "kept" } },
    });
    await settle(bridge);
    expect(loginField().value).toBe("Anna");
    expect(passwordField().value).toBe("kept");
    expect(overlayOpen()).toBe(false);
    await advance(1000);
    expect(bridge.commandNames()).not.toContain("try_refresh");
    expect(screenName()).toBe("login");
  });

  it("bootstrap with auto_login resumes by itself", async () => {
    const { bridge, screenName } = open({
      bootstrap: true,
      commands: { try_refresh: answer(profileOf("Anna", "refresh-2")) },
      stores: { persistent: { ...remembered, auto_login: true, keep_password: true, last_pass: "kept" } },
    });
    await settle(bridge);
    expect(loginField().value).toBe("Anna");
    expect(overlayOpen()).toBe(true);
    // A resume does not fill in the kept password; the form does.
    expect(passwordField().value).toBe("");
    await advance(1000);

    expect(bridge.calls.find((call) => call.command === "try_refresh")?.args).toEqual({ token: "refresh-Anna" });
    expect(screenName()).toBe("launcher");
    // The entry keeps its place and login, takes the new refresh token; nothing else is touched.
    expect(bridge.persistent.get("accounts")).toEqual([savedOf("Bob"), savedOf("Anna", "refresh-2")]);
    expect(bridge.writes("persistent")).toEqual(["accounts"]);
    expect(bridge.session.get("session_account")).toEqual(profileOf("Anna", "refresh-2"));
  });

  it("a failed resume keeps the account and the login, and the player can sign in by hand", async () => {
    const { bridge, screenName } = open({
      bootstrap: true,
      commands: { try_refresh: fail("Сессия устарела"), try_authorize: answer(profileOf("Anna")) },
      stores: { persistent: { ...remembered, auto_login: true } },
    });
    await advance(1000);

    expect(screen.getByRole("alert")).toHaveTextContent("Сессия устарела");
    expect(overlayOpen()).toBe(false);
    expect(loginField().value).toBe("Anna");
    expect(passwordField().value).toBe("");
    expect(bridge.persistent.get("accounts")).toEqual(remembered.accounts);

    await signInAs("Anna", "secret-1");
    expect(screenName()).toBe("launcher");
  });

  it.each([
    { case: "no current account", persistent: { keep_password: true, last_pass: "kept", accounts: [savedOf("Anna")], current_account: "" }, login: "", password: "kept" },
    { case: "keep_password off", persistent: { last_pass: "kept", ...remembered }, login: "Anna", password: "" },
  ])("with $case fills login $login and password $password", async ({ persistent, login, password }) => {
    const { bridge } = open({ bootstrap: true, stores: { persistent: { auto_login: true, ...persistent } } });
    await settle(bridge);
    await advance(1000);
    expect(loginField().value).toBe(login);
    expect(passwordField().value).toBe(password);
    expect(overlayOpen()).toBe(false);
  });
});
