// The per-build settings kept in "installed_clients": created with the
// configured defaults the first time any page asks for a build, then read
// and written as the player changes them.
import { getDefaultSettings, getRecommendedRam, type InstalledClient, type Settings } from "../native";
import { stores as realStores, type Stores } from "./storedValues";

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

/**
 * The build's settings. A build without an entry gets one made from the
 * defaults (its own folder below the default game folder, the recommended
 * memory), which is stored at once. Undefined for a build that is neither
 * stored nor in the session's catalogue.
 */
export async function loadClientSettings({ stores, commands }: ClientSettingsDeps, buildId: string): Promise<Settings | undefined> {
  const installed = await stores.read("installed_clients");
  const stored = installed.find((entry) => entry.id === buildId);
  if (stored) return stored.settings;

  const output = (await stores.readSession("outputs")).find((entry) => entry.id === buildId);
  if (!output) return undefined;

  const defaults = await commands.getDefaultSettings();
  const ram = await commands.getRecommendedRam();
  const settings: Settings = { ...defaults, game_dir: `${defaults.game_dir}/${output.dir_name}/${output.id}`, ram };
  installed.push({ id: output.id, build: output.build, dir: settings.game_dir, settings });
  await stores.write("installed_clients", installed);
  return settings;
}

/**
 * Stores the build's settings; its entry's folder follows `game_dir`. A build
 * without an entry gets one only while the session's catalogue holds it.
 */
export async function saveClientSettings({ stores }: Pick<ClientSettingsDeps, "stores">, buildId: string, settings: Settings): Promise<void> {
  const installed = await stores.read("installed_clients");
  const index = installed.findIndex((entry) => entry.id === buildId);
  const stored = installed[index];
  if (stored) {
    installed[index] = { ...stored, dir: settings.game_dir, settings };
  } else {
    const output = (await stores.readSession("outputs")).find((entry) => entry.id === buildId);
    if (!output) return;
    const entry: InstalledClient = { id: buildId, build: output.build, dir: settings.game_dir, settings };
    installed.push(entry);
  }
  await stores.write("installed_clients", installed);
}
