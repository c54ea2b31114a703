// Records of the signed-in player and of the build catalogue.

export type PlayerProfile = {
  username: string;
  uuid: string;
  /** Whether the library page (all builds) is open to the player. */
  lib_access: boolean;
  /** Resumes a sign-in through `try_refresh`. */
  refresh: string;
  /** Authorises catalogue, download and game session. */
  token: string;
};

export type FileMeta = {
  /** "../output/" + build id + "/" + path inside the build. */
  download_path: string;
  size: number;
  /** MD5 digest, 16 byte values. */
  md5: number[];
  name: string;
};

export type ClientServer = {
  name: string;
  addr: string;
  port: number;
  active: boolean;
};

export type Args = {
  jvm: string[];
  client: string[];
};

export type VerifyComponents = {
  dirs: string[];
  files: string[];
};

/** One game client build offered by the launcher server. */
export type Output = {
  id: string;
  build: number;
  dir_name: string;
  main: boolean;
  title: string;
  description: string;
  server_status: boolean;
  files: FileMeta[];
  space: number;
  client_servers: ClientServer[];
  startup_args: Args;
  java_dir: string;
  class_path: string[];
  main_class: string;
  verify_components: VerifyComponents;
};

/** One file to fetch: [download_path, size in bytes]. */
export type FileRequest = [downloadPath: string, size: number];

/** One game server to ask: [address, port, whether to ask it at all]. */
export type ServerAddress = [addr: string, port: number, active: boolean];

/** A game server's answer; all zero and false when it was not asked or did not answer. */
export type ServerStatus = {
  online: number;
  max_online: number;
  /** Response time in ms; 0 or less means none was measured. */
  ping: number;
  active: boolean;
};
