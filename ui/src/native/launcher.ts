// The launcher's own connection check and self-update.
import { callCommand } from "./call";
import type { ByteList } from "./json";

/** Resolves when the launcher server answers; rejects otherwise. */
export async function serverIsAlive(): Promise<void> {
  await callCommand("server_is_alive", {});
}

/** The newer launcher's image, or an empty list when there is none. */
export function getLauncherUpdate(): Promise<ByteList> {
  return callCommand("get_launcher_update", {});
}

/** Starts the given launcher image and ends this process; returns only when that could not happen. */
export async function reopenWithLauncherUpdate(file: ByteList): Promise<void> {
  await callCommand("reopen_with_launcher_update", { file });
}
