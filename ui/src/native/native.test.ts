import { describe, expect, it, vi } from "vitest";
import * as native from ".";
import type { Output, PlayerProfile, Settings } from ".";
import { answer, fail, installFakeBridge } from "../test/fakeBridge";
import { outputOf } from "../test/records";

const settings: Settings = { game_dir: "C:\\Games\\q\\main", ram: 4096, debug: false, network: { auto_update: true, range_kb: 0 } };
const profile: PlayerProfile = { username: "Ann", uuid: "0f7c3f7e-0000-4000-8000-000000000001", lib_access: true, refresh: "r", token: "t" };
const output: Output = { ...outputOf("main", true), build: 7, dir_name: "Main", title: "Main" };

describe("calls through the bridge", () => {
  // What reaches the native side must match its command table name for name.
  const cases: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
    ["serverIsAlive", () => native.serverIsAlive(), "server_is_alive", {}],
    ["getLauncherUpdate", () => native.getLauncherUpdate(), "get_launcher_update", {}],
    ["reopenWithLauncherUpdate", () => native.reopenWithLauncherUpdate([1, 2, 255]), "reopen_with_launcher_update", { file: [1, 2, 255] }],
    ["tryAuthorize", () => native.tryAuthorize("Ann", "secret"), "try_authorize", { username: "Ann", password: "secret" }],
    ["tryRefresh", () => native.tryRefresh("refresh-1"), "try_refresh", { token: "refresh-1" }],
    ["tryLogout", () => native.tryLogout("access-1"), "try_logout", { token: "access-1" }],
    ["getOutputs", () => native.getOutputs("access-1"), "get_outputs", { token: "access-1" }],
    ["checkClientUpdates", () => native.checkClientUpdates(output, settings, true), "check_client_updates", { output, settings, fastest: true }],
    ["clientUpdate", () => native.clientUpdate(output, settings, "access-1", [["../output/main/a.jar", 10]]), "client_update", { output, settings, token: "access-1", files: [["../output/main/a.jar", 10]] }],
    ["pauseDownload", () => native.pauseDownload("main"), "pause_download", { id: "main" }],
    ["startGame", () => native.startGame(output, settings, profile, "play.example:25565"), "start_game", { output, settings, profile, selectedServerAndPort: "play.example:25565" }],
    ["ping", () => native.ping([["play.example", 25565, true]]), "ping", { servers: [["play.example", 25565, true]] }],
    ["getDefaultSettings", () => native.getDefaultSettings(), "get_default_settings", {}],
    ["getRecommendedRam", () => native.getRecommendedRam(), "get_recommended_ram", {}],
    ["getAvailableVolumeSpace", () => native.getAvailableVolumeSpace("C:\\Games"), "get_available_volume_space", { path: "C:\\Games" }],
    ["openFolder", () => native.openFolder("C:\\Games"), "open_folder", { path: "C:\\Games" }],
    ["moveFromTo", () => native.moveFromTo("C:\\a", "D:\\b"), "move_from_to", { from: "C:\\a", to: "D:\\b" }],
    ["recursiveDelete", () => native.recursiveDelete("C:\\a"), "recursive_delete", { path: "C:\\a" }],
    ["openForgot", () => native.openForgot(), "open_forgot", {}],
    ["openReg", () => native.openReg(), "open_reg", {}],
    ["openDiscord", () => native.openDiscord(), "open_discord", {}],
    ["openVk", () => native.openVk(), "open_vk", {}],
    ["openWebsite", () => native.openWebsite(), "open_website", {}],
    ["openYtube", () => native.openYtube(), "open_ytube", {}],
    ["openProfile", () => native.openProfile(), "open_profile", {}],
    ["minimizeWindow", () => native.minimizeWindow(), "shell:minimize", {}],
    ["toggleMaximizeWindow", () => native.toggleMaximizeWindow(), "shell:toggle_maximize", {}],
    ["closeWindow", () => native.closeWindow(), "shell:close", {}],
    ["startWindowDrag", () => native.startWindowDrag(), "shell:start_drag", {}],
    ["isAutostartEnabled", () => native.isAutostartEnabled(), "shell:autostart_is_enabled", {}],
    ["enableAutostart", () => native.enableAutostart(), "shell:autostart_enable", {}],
    ["disableAutostart", () => native.disableAutostart(), "shell:autostart_disable", {}],
    ["pickFolder", () => native.pickFolder(), "shell:pick_folder", {}],
    ["writeClipboard", () => native.writeClipboard("line 1\nline 2"), "shell:clipboard_write", { text: "line 1\nline 2" }],
  ];

  it.each(cases)("%s sends %s with its arguments", async (_name, call, command, args) => {
    const bridge = installFakeBridge({ [command]: answer(null) });
    await call();
    expect(bridge.calls).toEqual([{ command, args }]);
  });

  it("hands results back as the native side gave them", async () => {
    installFakeBridge({
      get_launcher_update: answer([0, 128, 255]),
      try_authorize: answer(profile),
      "shell:autostart_is_enabled": answer(true),
    });
    await expect(native.getLauncherUpdate()).resolves.toEqual([0, 128, 255]);
    await expect(native.tryAuthorize("Ann", "secret")).resolves.toEqual(profile);
    await expect(native.isAutostartEnabled()).resolves.toBe(true);
  });

  it.each([
    ["a picked folder", "D:\\Games", "D:\\Games"],
    ["a cancelled dialog", null, null],
  ])("pickFolder yields the path or null for %s", async (_case, given, expected) => {
    installFakeBridge({ "shell:pick_folder": answer(given) });
    await expect(native.pickFolder()).resolves.toBe(expected);
  });

  it("treats a null file list from the check as nothing to fetch", async () => {
    installFakeBridge({ check_client_updates: answer(null) });
    await expect(native.checkClientUpdates(output, settings, false)).resolves.toEqual([]);
  });
});

describe("failures", () => {
  it.each([
    "Connection refused (os error 111)",
    "Неверный логин или пароль",
    "invalid args `token` for command `try_refresh`: missing field `token`",
    "",
  ])("reject with the native failure text unchanged: %j", async (text) => {
    installFakeBridge({ server_is_alive: fail(text), try_refresh: fail(text) });
    await expect(native.serverIsAlive()).rejects.toBe(text);
    await expect(native.tryRefresh("r")).rejects.toBe(text);
  });

  it("turn a bridge that rejects with an Error into its message", async () => {
    installFakeBridge({ get_outputs: () => Promise.reject(new Error("bridge torn down")) });
    await expect(native.getOutputs("t")).rejects.toBe("bridge torn down");
  });

  it("without a bridge, reject with a clear text instead of throwing", async () => {
    delete window.__quillstone;
    let pending: Promise<unknown> | undefined;
    expect(() => {
      pending = native.tryAuthorize("Ann", "secret");
    }).not.toThrow();
    await expect(pending).rejects.toMatch(/window\.__quillstone.*"try_authorize"/);
    await expect(native.closeWindow()).rejects.toMatch(/"shell:close"/);
  });

  it("without a bridge, listening yields a harmless unlisten", () => {
    delete window.__quillstone;
    const unlisten = native.onGameOutput("main", () => undefined);
    expect(unlisten).not.toThrow();
  });
});

describe("events", () => {
  it("deliver a build's progress until unlistened", () => {
    const bridge = installFakeBridge();
    const seen = vi.fn();
    const unlisten = native.onDownloadProgress("main-2", seen);
    const payload = { progress: 40, remaining_seconds: 90, downloaded_kb: 400, total_bytes: 1024000, speed_kb: null };

    bridge.emit("progress_main-2", payload);
    bridge.emit("progress_other", { ...payload, progress: 99 });
    bridge.emit("debug_main-2", "a line");
    unlisten();
    bridge.emit("progress_main-2", { ...payload, progress: 100 });

    expect(seen.mock.calls).toEqual([[payload]]);
    expect(bridge.listenerCount("progress_main-2")).toBe(0);
  });

  it("deliver a build's game output lines", () => {
    const bridge = installFakeBridge();
    const lines: string[] = [];
    native.onGameOutput("main-2", (line) => lines.push(line));
    bridge.emit("debug_main-2", "[main/INFO]: Запуск");
    bridge.emit("progress_main-2", { progress: 1 });
    expect(lines).toEqual(["[main/INFO]: Запуск"]);
  });
});
