// The interface's own records, kept in the two value stores.
import type { Settings } from "./config";
import type { Output, PlayerProfile } from "./catalogue";

export type SavedAccount = {
  uuid: string;
  login: string;
  refresh: string;
};

export type InstalledClient = {
  id: string;
  build: number;
  /** The build's game folder; equals `settings.game_dir` after every save. */
  dir: string;
  settings: Settings;
};

export const PlayState = {
  PLAY: 0,
  INSTALL: 1,
  UPDATE: 2,
  LAUNCHED: 3,
} as const;
export type PlayState = (typeof PlayState)[keyof typeof PlayState];

export type LastPage = "main" | "lib";

/** Values of the persistent store (survive restarts), by name. */
export type PersistentValues = {
  accounts: SavedAccount[];
  /** Uuid of the current saved account; empty after sign-out. */
  current_account: string;
  auto_login: boolean;
  keep_password: boolean;
  last_pass: string;
  selected_client: string;
  installed_clients: InstalledClient[];
  last_page: LastPage;
};

/** Values of the session store (live as long as the launcher), by name. */
export type SessionValues = {
  session_account: PlayerProfile;
  outputs: Output[];
};
