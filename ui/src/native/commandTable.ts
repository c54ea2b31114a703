// Every native command with the arguments it takes and the result it gives.
import type { ByteList, Json } from "./json";
import type { Settings } from "./config";
import type { FileRequest, Output, PlayerProfile, ServerAddress, ServerStatus } from "./catalogue";

type NoArgs = Record<string, never>;
type Command<A, R> = { args: A; result: R };

export type CommandTable = {
  get_manager_value: Command<{ name: string }, Json | null>;
  set_manager_value: Command<{ name: string; value: Json }, null>;
  get_storage_value: Command<{ name: string }, Json | null>;
  set_storage_value: Command<{ name: string; value: Json }, null>;
  server_is_alive: Command<NoArgs, true>;
  get_launcher_update: Command<NoArgs, ByteList>;
  reopen_with_launcher_update: Command<{ file: ByteList }, null>;
  try_authorize: Command<{ username: string; password: string }, PlayerProfile>;
  try_refresh: Command<{ token: string }, PlayerProfile>;
  try_logout: Command<{ token: string }, boolean>;
  get_outputs: Command<{ token: string }, Output[]>;
  check_client_updates: Command<{ output: Output; settings: Settings; fastest: boolean }, FileRequest[] | null>;
  client_update: Command<{ output: Output; settings: Settings; token: string; files: FileRequest[] }, boolean>;
  pause_download: Command<{ id: string }, null>;
  start_game: Command<
    { output: Output; settings: Settings; profile: PlayerProfile; selectedServerAndPort: string },
    boolean
  >;
  ping: Command<{ servers: ServerAddress[] }, ServerStatus[]>;
  get_default_settings: Command<NoArgs, Settings>;
  get_recommended_ram: Command<NoArgs, number>;
  get_available_volume_space: Command<{ path: string }, number>;
  open_folder: Command<{ path: string }, null>;
  move_from_to: Command<{ from: string; to: string }, boolean>;
  recursive_delete: Command<{ path: string }, boolean>;
  open_forgot: Command<NoArgs, null>;
  open_reg: Command<NoArgs, null>;
  open_discord: Command<NoArgs, null>;
  open_vk: Command<NoArgs, null>;
  open_website: Command<NoArgs, null>;
  open_ytube: Command<NoArgs, null>;
  open_profile: Command<NoArgs, null>;
};

export type CommandName = keyof CommandTable;
export type CommandArgs<C extends CommandName> = CommandTable[C]["args"];
export type CommandResult<C extends CommandName> = CommandTable[C]["result"];
