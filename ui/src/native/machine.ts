// Defaults, memory, disk space and folders of the local machine.
import { callCommand } from "./call";
import type { Settings } from "./config";

export function getDefaultSettings(): Promise<Settings> {
  return callCommand("get_default_settings", {});
}

/** Recommended game memory in megabytes. */
export function getRecommendedRam(): Promise<number> {
  return callCommand("get_recommended_ram", {});
}

/** Free bytes on the volume of the given path. */
export function getAvailableVolumeSpace(path: string): Promise<number> {
  return callCommand("get_available_volume_space", { path });
}

export async function openFolder(path: string): Promise<void> {
  await callCommand("open_folder", { path });
}

export function moveFromTo(from: string, to: string): Promise<boolean> {
  return callCommand("move_from_to", { from, to });
}

export function recursiveDelete(path: string): Promise<boolean> {
  return callCommand("recursive_delete", { path });
}
