import { describe, expect, it } from "vitest";
import { PlayState, type Json } from "../native";
import { installFakeBridge } from "../test/fakeBridge";
import { outputOf, profileOf, savedOf } from "../test/records";
import { STORED_LIST_LIMIT, withEntries } from "./storedLists";
import { stores } from "./storedValues";

const settings = { game_dir: "/games/a", ram: 2048, debug: false, network: { auto_update: true, range_kb: 0 } };
const installed = { id: "a", build: 3, dir: "/games/a", settings };

describe("persistent values", () => {
  // name, what is stored (undefined: never written), what reads back
  const cases: [string, Json | undefined, unknown][] = [
    ["current_account", undefined, ""],
    ["current_account", "uuid-Anna", "uuid-Anna"],
    ["current_account", 7, ""],
    ["auto_login", undefined, false],
    ["auto_login", true, true],
    ["auto_login", "true", false],
    ["keep_password", null, false],
    ["last_pass", undefined, ""],
    ["last_pass", ["secret"], ""],
    ["selected_client", undefined, ""],
    ["selected_client", "main", "main"],
    ["last_page", undefined, "main"],
    ["last_page", "lib", "lib"],
    ["last_page", "settings", "main"],
  ];

  it.each(cases)("%s stored as %j reads as %j", async (name, stored, expected) => {
    installFakeBridge({}, { persistent: stored === undefined ? {} : { [name]: stored } });
    await expect(stores.read(name as "current_account")).resolves.toEqual(expected);
  });

  it("writes the value as given", async () => {
    const bridge = installFakeBridge();
    await stores.write("auto_login", true);
    expect(bridge.persistent.snapshot()).toEqual({ auto_login: true });
  });
});

describe("stored lists", () => {
  const oldAccount = { uuid: "uuid-Old", login: "Old" };
  const tooMany = Array.from({ length: STORED_LIST_LIMIT + 1 }, (_, n) => savedOf(`P${n}`));
  // name, what is stored (undefined: never written), the entries used, the entries kept as stored
  const lists: [string, Json | undefined, unknown[], Json[]][] = [
    ["accounts", undefined, [], []],
    ["accounts", null, [], []],
    ["accounts", [savedOf("Anna")], [savedOf("Anna")], []],
    ["accounts", [savedOf("Anna"), oldAccount, 7], [savedOf("Anna")], [oldAccount, 7]],
    ["installed_clients", [installed], [installed], []],
    ["installed_clients", [{ ...installed, settings: { ...settings, ram: "2G" } }, installed], [installed], [{ ...installed, settings: { ...settings, ram: "2G" } }]],
  ];

  it.each(lists)("%s stored as %j: uses %j, keeps %j, writes nothing", async (name, stored, entries, kept) => {
    const bridge = installFakeBridge({}, { persistent: stored === undefined ? {} : { [name]: stored } });
    await expect(stores.readList(name as "accounts")).resolves.toEqual({ entries, kept, movedAside: null });
    expect(bridge.writes("persistent")).toEqual([]);
  });

  it("writes the entries it keeps as they were stored, then its own", async () => {
    const bridge = installFakeBridge({}, { persistent: { accounts: [savedOf("Anna"), oldAccount, savedOf("Boris")] } });
    const list = await stores.readList("accounts");
    await stores.writeList("accounts", withEntries(list, [savedOf("Boris"), savedOf("Clara")]));
    expect(bridge.persistent.get("accounts")).toEqual([oldAccount, savedOf("Boris"), savedOf("Clara")]);
  });

  it.each([
    ["no list", "accounts", "Anna"],
    ["an object", "installed_clients", { [installed.id]: installed }],
    ["more entries than any launcher writes", "accounts", tooMany],
  ])("a value that is %s is moved aside once, and the list starts empty", async (_case, name, stored) => {
    const bridge = installFakeBridge({}, { persistent: { [name]: stored } });
    await expect(stores.readList(name as "accounts")).resolves.toEqual({ entries: [], kept: [], movedAside: `${name}.damaged` });
    expect(bridge.persistent.snapshot()).toEqual({ [name]: [], [`${name}.damaged`]: stored });
    await expect(stores.readList(name as "accounts")).resolves.toEqual({ entries: [], kept: [], movedAside: null });
  });

  it("never writes over a value moved aside before", async () => {
    const bridge = installFakeBridge({}, { persistent: { accounts: 1, "accounts.damaged": "first", "accounts.damaged.2": "second" } });
    await expect(stores.readList("accounts")).resolves.toMatchObject({ movedAside: "accounts.damaged.3" });
    expect(bridge.persistent.snapshot()).toEqual({
      accounts: [],
      "accounts.damaged": "first",
      "accounts.damaged.2": "second",
      "accounts.damaged.3": 1,
    });
  });
});

describe("session values", () => {
  const cases: [string, Json | undefined, unknown][] = [
    ["session_account", undefined, null],
    ["session_account", profileOf("Anna"), profileOf("Anna")],
    ["session_account", { ...profileOf("Anna"), token: null }, null],
    ["outputs", undefined, []],
    ["outputs", [outputOf("a", true)], [outputOf("a", true)]],
    ["outputs", [{ id: "a" }], []],
  ];

  it.each(cases)("%s stored as %j reads as %j", async (name, stored, expected) => {
    installFakeBridge({}, { session: stored === undefined ? {} : { [name]: stored } });
    await expect(stores.readSession(name as "outputs")).resolves.toEqual(expected);
  });

  it.each([
    [undefined, PlayState.PLAY],
    [PlayState.UPDATE, PlayState.UPDATE],
    [7, PlayState.PLAY],
    ["2", PlayState.PLAY],
  ])("a build's play state stored as %j reads as %j", async (stored, expected) => {
    installFakeBridge({}, { session: stored === undefined ? {} : { b1: stored } });
    await expect(stores.readPlayState("b1")).resolves.toBe(expected);
  });

  it("keeps a build's play state under the build's id", async () => {
    const bridge = installFakeBridge();
    await stores.writePlayState("b1", PlayState.LAUNCHED);
    expect(bridge.session.snapshot()).toEqual({ b1: 3 });
  });
});
