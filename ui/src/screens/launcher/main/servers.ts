// The build's game servers as the page shows them: each server of the
// catalogue with its status, and the choice of the default one.
import type { ClientServer, ServerAddress, ServerStatus } from "../../../native";

export type ServerEntry = {
  clientInfo: ClientServer;
  serverInfo: ServerStatus;
};

export const zeroStatus: ServerStatus = { online: 0, max_online: 0, ping: 0, active: false };

/** Entries are told apart, and handed to start_game, as addr + ":" + port. */
export const serverKey = (server: Pick<ClientServer, "addr" | "port">): string => `${server.addr}:${server.port}`;

/** Only a server the catalogue marks active and that answered counts as reachable. */
export const isReachable = (entry: ServerEntry): boolean => entry.clientInfo.active && entry.serverInfo.active;

/** The servers worth asking: the active ones, in list order. */
export const activeServers = (servers: readonly ClientServer[]): ServerAddress[] =>
  servers.filter((server) => server.active).map((server) => [server.addr, server.port, server.active]);

/**
 * One entry per catalogue server, in list order; `answers` pair with the
 * active servers in order. A server not asked, or without an answer, gets
 * the zero status.
 */
export function serverEntries(servers: readonly ClientServer[], answers: readonly ServerStatus[]): ServerEntry[] {
  const byKey = new Map<string, ServerStatus>();
  activeServers(servers).forEach(([addr, port], index) => {
    const answer = answers[index];
    if (answer) byKey.set(serverKey({ addr, port }), answer);
  });
  return servers.map((server) => ({
    clientInfo: server,
    serverInfo: (server.active ? byKey.get(serverKey(server)) : undefined) ?? zeroStatus,
  }));
}

/**
 * The reachable entry with the fewest players online, then the shortest
 * response time, then the first in list order; undefined when none is reachable.
 */
export function defaultServer(entries: readonly ServerEntry[]): ServerEntry | undefined {
  let best: ServerEntry | undefined;
  for (const entry of entries) {
    if (!isReachable(entry)) continue;
    const better =
      !best ||
      entry.serverInfo.online < best.serverInfo.online ||
      (entry.serverInfo.online === best.serverInfo.online && entry.serverInfo.ping < best.serverInfo.ping);
    if (better) best = entry;
  }
  return best;
}

/** Share of the player limit in use, 0 to 1; 0 without a limit. */
export const onlineShare = ({ online, max_online }: ServerStatus): number =>
  max_online > 0 ? Math.min(Math.max(online / max_online, 0), 1) : 0;
