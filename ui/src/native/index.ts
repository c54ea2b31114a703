// The interface's only way to the native side: commands, events and shell facilities.
export type { Json, ByteList } from "./json";
export type { Settings, Network, Urls, Client, Config } from "./config";
export type {
  PlayerProfile,
  Output,
  FileMeta,
  ClientServer,
  Args,
  VerifyComponents,
  FileRequest,
  ServerAddress,
  ServerStatus,
} from "./catalogue";
export { PlayState } from "./records";
export type { SavedAccount, InstalledClient, LastPage, PersistentValues, SessionValues } from "./records";
export type { CommandTable, CommandName, CommandArgs, CommandResult } from "./commandTable";
export type { Unlisten, QuillstoneBridge } from "./bridge";
export type { DownloadProgress } from "./events";

export { callCommand } from "./call";
export * from "./launcher";
export * from "./account";
export * from "./clients";
export * from "./machine";
export * from "./links";
export * from "./shell";
export { onDownloadProgress, onGameOutput, progressEventName, debugEventName } from "./events";
