// Catalogue, download, launch and game server status of the builds.
import { callCommand } from "./call";
import type { Settings } from "./config";
import type { FileRequest, Output, PlayerProfile, ServerAddress, ServerStatus } from "./catalogue";

/** The builds offered to the player; empty when they cannot be fetched. */
export function getOutputs(accessToken: string): Promise<Output[]> {
  return callCommand("get_outputs", { token: accessToken });
}

/** Files of the build that are missing or wrong; `fastest` skips looking at files of an existing folder. */
export async function checkClientUpdates(output: Output, settings: Settings, fastest: boolean): Promise<FileRequest[]> {
  // The native side may answer null; that means nothing to fetch.
  return (await callCommand("check_client_updates", { output, settings, fastest })) ?? [];
}

/** Downloads the files; true when all arrived, false when paused or failed. */
export function clientUpdate(output: Output, settings: Settings, accessToken: string, files: FileRequest[]): Promise<boolean> {
  return callCommand("client_update", { output, settings, token: accessToken, files });
}

export async function pauseDownload(buildId: string): Promise<void> {
  await callCommand("pause_download", { id: buildId });
}

/** Starts the game; answers when the game process has ended. */
export function startGame(output: Output, settings: Settings, profile: PlayerProfile, serverAndPort: string): Promise<boolean> {
  return callCommand("start_game", { output, settings, profile, selectedServerAndPort: serverAndPort });
}

/** Statuses of the given game servers, in the same order. */
export function ping(servers: ServerAddress[]): Promise<ServerStatus[]> {
  return callCommand("ping", { servers });
}
