import { describe, expect, it } from "vitest";
import { PlayState, type Json } from "../native";
import { installFakeBridge } from "../test/fakeBridge";
import { outputOf, profileOf, savedOf } from "../test/records";
import { damagedListText, stores } from "./storedValues";

/** The read fails with this text: a damaged list is never read as an empty one. */
const fails = (name: string) => ({ fails: damagedListText(name) });

const settings = { game_dir: "/games/a", ram: 2048, debug: false, network: { auto_update: true, range_kb: 0 } };
const installed = { id: "a", build: 3, dir: "/games/a", settings };

describe("persistent values", () => {
  // name, what is stored (undefined: never written), what reads back (or how the read fails)
  const cases: [string, Json | undefined, unknown][] = [
    ["accounts", undefined, []],
    ["accounts", [savedOf("Anna")], [savedOf("Anna")]],
    ["accounts", null, []],
    ["accounts", "Anna", fails("accounts")],
    ["accounts", [savedOf("Anna"), { uuid: "u", login: "Boris" }], fails("accounts")],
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
    ["installed_clients", undefined, []],
    ["installed_clients", [installed], [installed]],
    ["installed_clients", [{ ...installed, settings: { ...settings, ram: "2G" } }], fails("installed_clients")],
    ["installed_clients", { [installed.id]: installed }, fails("installed_clients")],
    ["last_page", undefined, "main"],
    ["last_page", "lib", "lib"],
    ["last_page", "settings", "main"],
  ];

  it.each(cases)("%s stored as %j reads as %j", async (name, stored, expected) => {
    installFakeBridge({}, { persistent: stored === undefined ? {} : { [name]: stored } });
    const read = stores.read(name as "accounts");
    if (typeof expected === "object" && expected !== null && "fails" in expected) await expect(read).rejects.toBe(expected.fails);
    else await expect(read).resolves.toEqual(expected);
  });

  it("writes the value as given", async () => {
    const bridge = installFakeBridge();
    await stores.write("accounts", [savedOf("Anna")]);
    await stores.write("auto_login", true);
    expect(bridge.persistent.snapshot()).toEqual({ accounts: [savedOf("Anna")], auto_login: true });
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
