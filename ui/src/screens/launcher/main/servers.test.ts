import { describe, expect, it } from "vitest";
import type { ClientServer, ServerStatus } from "../../../native";
import { activeServers, defaultServer, onlineShare, serverEntries, zeroStatus } from "./servers";

const server = (name: string, active = true): ClientServer => ({ name, addr: `${name}.example`, port: 25565, active });
const status = (online: number, ping: number, active = true): ServerStatus => ({ online, max_online: 100, ping, active });

describe("serverEntries", () => {
  it("pairs the answers with the active servers in order; inactive servers keep the zero status", () => {
    const servers = [server("a"), server("off", false), server("b")];
    expect(activeServers(servers)).toEqual([
      ["a.example", 25565, true],
      ["b.example", 25565, true],
    ]);
    const entries = serverEntries(servers, [status(1, 10), status(2, 20)]);
    expect(entries.map((entry) => entry.serverInfo)).toEqual([status(1, 10), zeroStatus, status(2, 20)]);
  });

  it("gives the zero status to servers left without an answer", () => {
    expect(serverEntries([server("a"), server("b")], [status(1, 10)])[1]?.serverInfo).toEqual(zeroStatus);
  });
});

describe("defaultServer", () => {
  const pick = (statuses: ServerStatus[], servers = statuses.map((_, index) => server(`s${index}`))) =>
    defaultServer(serverEntries(servers, statuses))?.clientInfo.name;

  it.each([
    ["fewest players, then the shorter response time", [status(10, 50), status(3, 80), status(3, 20)], "s2"],
    ["fewest players even when slower", [status(5, 10), status(4, 900)], "s1"],
    ["the first of entries equal in both", [status(3, 20), status(3, 20)], "s0"],
    ["a reachable one over an unanswered one with fewer players", [status(0, 0, false), status(7, 30)], "s1"],
    ["none when nothing answered", [zeroStatus, zeroStatus], undefined],
  ])("chooses %s", (_case, statuses, chosen) => {
    expect(pick(statuses)).toBe(chosen);
  });

  it("never chooses a server the catalogue marks inactive, whatever its status says", () => {
    const entries = [
      { clientInfo: server("off", false), serverInfo: status(1, 10) },
      { clientInfo: server("on"), serverInfo: status(9, 90) },
    ];
    expect(defaultServer(entries)?.clientInfo.name).toBe("on");
  });
});

describe("onlineShare", () => {
  it.each([
    [{ online: 25, max_online: 100 }, 0.25],
    [{ online: 5, max_online: 0 }, 0],
    [{ online: 150, max_online: 100 }, 1],
  ])("%j fills %d of the circle", (counts, share) => {
    expect(onlineShare({ ...counts, ping: 0, active: true })).toBe(share);
  });
});
