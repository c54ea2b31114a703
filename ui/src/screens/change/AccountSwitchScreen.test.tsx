import { fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type FakeStoreContents } from "../../test/fakeBridge";
import { savedOf } from "../../test/records";
import { advance, renderRoute, settle } from "../../test/renderRoute";

const accounts = [savedOf("Anna"), savedOf("Boris"), savedOf("Clara")];

async function open(persistent: FakeStoreContents["persistent"] = { accounts, current_account: "uuid-Boris" }) {
  const bridge = installFakeBridge({}, { persistent });
  const route = renderRoute("/change");
  await settle(bridge);
  return { bridge, ...route };
}

const entry = (login: string) => screen.getByText(login).closest("li") as HTMLElement;
const button = (name: string) => screen.getByRole("button", { name });
const select = (login: string) => fireEvent.click(entry(login));

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("AccountSwitchScreen", () => {
  it("lists the saved accounts, marks the current one and selects only the others", async () => {
    await open();
    expect(screen.getAllByRole("option").map((option) => option.textContent)).toEqual([
      "Anna",
      "BorisТекущий аккаунт",
      "Clara",
    ]);
    expect(button("Удалить аккаунт")).toBeDisabled();
    expect(button("Сменить аккаунт")).toBeDisabled();

    select("Boris");
    expect(within(entry("Boris")).queryByText("Выбранный аккаунт")).toBeNull();
    expect(button("Сменить аккаунт")).toBeDisabled();

    select("Clara");
    expect(entry("Clara")).toHaveAttribute("aria-selected", "true");
    expect(within(entry("Clara")).getByText("Выбранный аккаунт")).toBeInTheDocument();
    expect(button("Удалить аккаунт")).toBeEnabled();
    expect(button("Сменить аккаунт")).toBeEnabled();
  });

  it("switching makes the selected account current and resumes it on sign-in", async () => {
    const { bridge, screenName, bootstrap } = await open();
    select("Anna");
    fireEvent.click(button("Сменить аккаунт"));
    await settle(bridge);
    expect(bridge.persistent.get("current_account")).toBe("uuid-Anna");
    expect(screenName()).toBe("login");
    expect(bootstrap()).toBe("true");
  });

  it("removing drops the selected account from the stored list and clears the selection", async () => {
    const { bridge } = await open();
    select("Clara");
    fireEvent.click(button("Удалить аккаунт"));
    await settle(bridge);
    expect(bridge.persistent.get("accounts")).toEqual([savedOf("Anna"), savedOf("Boris")]);
    expect(screen.queryByText("Clara")).toBeNull();
    expect(button("Удалить аккаунт")).toBeDisabled();
    expect(bridge.persistent.get("current_account")).toBe("uuid-Boris");
  });

  it.each([
    ["Удалить аккаунт", "Произошла ошибка при удалении аккаунта."],
    ["Сменить аккаунт", "Произошла ошибка при смене аккаунта."],
  ])("%s of an account no longer stored shows %j for 4 s and changes nothing", async (name, text) => {
    const { bridge, screenName } = await open();
    select("Clara");
    bridge.persistent.set("accounts", [savedOf("Anna"), savedOf("Boris")]);
    fireEvent.click(button(name));
    await settle(bridge);

    expect(screen.getByRole("alert")).toHaveTextContent(`Ошибка!${text}`);
    expect(bridge.writes("persistent")).toEqual([]);
    expect(screenName()).toBe("change");
    await advance(4000);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it.each([
    ["Добавить аккаунт", "false"],
    ["Отмена", "true"],
  ])("%s goes to sign-in with bootstrap %s", async (name, expected) => {
    const { screenName, bootstrap } = await open();
    fireEvent.click(button(name));
    expect(screenName()).toBe("login");
    expect(bootstrap()).toBe(expected);
  });

  it("takes the keyboard: the arrows, Home and End move past the current account, Enter and Space pick", async () => {
    const { bridge, screenName } = await open({ accounts: [...accounts, savedOf("Dora")], current_account: "uuid-Boris" });
    const list = screen.getByRole("listbox");
    // One control of the list, holding options only: no separator or other item among them.
    expect(list).toHaveAttribute("tabindex", "0");
    expect([...list.children].map((child) => child.getAttribute("role"))).toEqual(["option", "option", "option", "option"]);
    const active = () => document.getElementById(list.getAttribute("aria-activedescendant") ?? "")?.textContent;
    const key = (name: string) => fireEvent.keyDown(list, { key: name });

    list.focus();
    expect(active()).toBe("Anna");
    key("ArrowDown");
    expect(active()).toBe("Clara");
    key("End");
    expect(active()).toBe("Dora");
    key("ArrowDown");
    expect(active()).toBe("Dora");
    key("Home");
    key("ArrowUp");
    expect(active()).toBe("Anna");
    key(" ");
    expect(entry("Anna")).toHaveAttribute("aria-selected", "true");
    key("ArrowDown");
    key("Enter");
    expect(entry("Clara")).toHaveAttribute("aria-selected", "true");
    expect(entry("Anna")).toHaveAttribute("aria-selected", "false");
    expect(entry("Boris")).toHaveAttribute("aria-selected", "false");

    fireEvent.click(button("Сменить аккаунт"));
    await settle(bridge);
    expect(bridge.persistent.get("current_account")).toBe("uuid-Clara");
    expect(screenName()).toBe("login");
  });

  it("shows an empty list when nothing is stored", async () => {
    await open({});
    expect(screen.queryAllByRole("option")).toEqual([]);
  });
});
