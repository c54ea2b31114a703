// Records of the launcher's built-in configuration as they reach the
// interface. They are `type` aliases (not interfaces) so that they stay
// assignable to `Json`.

export type Network = {
  auto_update: boolean;
  /** Download speed limit in KB/s; 0 means unlimited. */
  range_kb: number;
};

/** The player's settings of one build; also what commands take as `settings`. */
export type Settings = {
  game_dir: string;
  /** Game memory in megabytes. */
  ram: number;
  /** Relay the game's output lines as "debug_" events. */
  debug: boolean;
  network: Network;
};

/** The links opened by the `open_*` commands. */
export type Urls = {
  forgot_pass: string;
  register_acc: string;
  discord: string;
  vk: string;
  website: string;
  ytube: string;
  profile: string;
};

export type Client = {
  default_settings: Settings;
};

export type Config = {
  client: Client;
  urls: Urls;
};
