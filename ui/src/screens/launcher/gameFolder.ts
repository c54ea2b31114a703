// "Выбор папки" of the install dialog and "Сменить папку" of the settings
// page both put the build's folder where the player points.
import type { pickFolder, Settings } from "../../native";
import { joinPath } from "../../lib/pathJoin";
import type { BuildSettings } from "../../stores/buildSettings";

/**
 * Lets the player pick a folder; the build's folder becomes the picked one
 * followed by the build's id (with the picked folder's own separator), read,
 * changed and stored in one turn of the settings queue. The record before and
 * after; undefined when the player cancelled or the build has no record.
 */
export async function pickGameFolder(
  pick: typeof pickFolder,
  settings: BuildSettings,
  buildId: string,
): Promise<{ before: Settings; after: Settings } | undefined> {
  const picked = await pick();
  if (picked === null) return undefined;
  const folder = joinPath(picked, buildId);
  return settings.change(buildId, (current) => ({ ...current, game_dir: folder }));
}
