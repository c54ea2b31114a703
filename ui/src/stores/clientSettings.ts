// The per-build settings kept in "installed_clients": created with the
// configured defaults the first time any page asks for a build, then read
// and written as the player changes them. Pages reach them through the
// launcher run's `BuildSettings` (buildSettings.ts), which orders every read
// and write.
import { getDefaultSettings, getRecommendedRam, type InstalledClient, type Settings } from "../native";
import { reportFailure } from "../lib/reportFailure";
import { withEntries } from "./storedLists";
import { movedAsideTexts, stores as realStores, type Stores } from "./storedValues";

export type ClientSettingsDeps = {
  stores: Stores;
  commands: {
    getDefaultSettings: typeof getDefaultSettings;
    getRecommendedRam: typeof getRecommendedRam;
  };
};

export const clientSettingsDeps: ClientSettingsDeps = {
  stores: realStores,
  commands: { getDefaultSettings, getRecommendedRam },
};

/** Where a read that moved a damaged list aside tells the player; by default only the console hears of it. */
export type Tell = (notice: string) => void;
const tellConsole: Tell = (notice) => reportFailure("Reading installed_clients")(notice);

async function readInstalled(stores: Stores, tell: Tell) {
  const installed = await stores.readList("installed_clients");
  if (installed.movedAside !== null) tell(movedAsideTexts.installed_clients);
  return installed;
}

/**
 * The build's settings. A build without an entry gets one made from the
 * defaults (its own folder below the default game folder, the recommended
 * memory), which is stored at once. Undefined for a build that is neither
 * stored nor in the session's catalogue.
 */
export async function loadClientSettings(
  { stores, commands }: ClientSettingsDeps,
  buildId: string,
  tell: Tell = tellConsole,
): Promise<Settings | undefined> {
  const installed = await readInstalled(stores, tell);
  const stored = installed.entries.find((entry) => entry.id === buildId);
  if (stored) return stored.settings;

  const output = (await stores.readSession("outputs")).find((entry) => entry.id === buildId);
  if (!output) return undefined;

  const defaults = await commands.getDefaultSettings();
  const ram = await commands.getRecommendedRam();
  const settings: Settings = { ...defaults, game_dir: `${defaults.game_dir}/${output.dir_name}/${output.id}`, ram };
  const made: InstalledClient = { id: output.id, build: output.build, dir: settings.game_dir, settings };
  await stores.writeList("installed_clients", withEntries(installed, [...installed.entries, made]));
  return settings;
}

/**
 * Stores the build's settings; its entry's folder follows `game_dir`. A build
 * without an entry gets one only while the session's catalogue holds it.
 */
export async function saveClientSettings(
  { stores }: Pick<ClientSettingsDeps, "stores">,
  buildId: string,
  settings: Settings,
  tell: Tell = tellConsole,
): Promise<void> {
  const installed = await readInstalled(stores, tell);
  const entries = [...installed.entries];
  const index = entries.findIndex((entry) => entry.id === buildId);
  const stored = entries[index];
  if (stored) {
    entries[index] = { ...stored, dir: settings.game_dir, settings };
  } else {
    const output = (await stores.readSession("outputs")).find((entry) => entry.id === buildId);
    if (!output) return;
    entries.push({ id: buildId, build: output.build, dir: settings.game_dir, settings });
  }
  await stores.writeList("installed_clients", withEntries(installed, entries));
}
