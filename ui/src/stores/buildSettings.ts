// The builds' settings as the pages of one launcher run reach them: every
// read and write of "installed_clients" in one ordered queue, so none sees
// or stores a record older than one asked for before it.
import type { Settings } from "../native";
import { clientSettingsDeps, loadClientSettings, saveClientSettings, type ClientSettingsDeps, type Tell } from "./clientSettings";
import { createSaveQueue, type SaveQueue } from "./saveQueue";

export type BuildSettings = {
  /** The build's record (made on first use), read after every write asked before. */
  load(buildId: string, tell?: Tell): Promise<Settings | undefined>;
  /** Stores the record after the writes asked before; of a build's records waiting, only the newest is written. */
  save(buildId: string, settings: Settings): Promise<void>;
  /**
   * Reads the build's record, changes it and stores it in one turn; the
   * record before and after the change, or undefined when the build has none.
   */
  change(buildId: string, edit: (current: Settings) => Settings): Promise<{ before: Settings; after: Settings } | undefined>;
};

export function createBuildSettings(deps: ClientSettingsDeps = clientSettingsDeps, queue: SaveQueue = createSaveQueue()): BuildSettings {
  return {
    load: (buildId, tell) => queue.run(() => loadClientSettings(deps, buildId, tell)),
    save: (buildId, settings) => queue.latest(buildId, () => saveClientSettings(deps, buildId, settings)),
    change: (buildId, edit) =>
      queue.run(async () => {
        const before = await loadClientSettings(deps, buildId);
        if (!before) return undefined;
        const after = edit(before);
        await saveClientSettings(deps, buildId, after);
        return { before, after };
      }),
  };
}
