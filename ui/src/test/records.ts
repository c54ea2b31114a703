// Small records for screen tests.
import type { Output, PlayerProfile, SavedAccount, Settings } from "../native";

export function profileOf(name: string, refresh = `refresh-${name}`): PlayerProfile {
  return { username: name, uuid: `uuid-${name}`, lib_access: true, refresh, token: `token-${name}` };
}

export function savedOf(name: string, refresh = `refresh-${name}`): SavedAccount {
  return { uuid: `uuid-${name}`, login: name, refresh };
}

export function outputOf(id: string, main = false): Output {
  return {
    id,
    build: 1,
    dir_name: id,
    main,
    title: id,
    description: "",
    server_status: true,
    files: [],
    space: 0,
    client_servers: [],
    startup_args: { jvm: [], client: [] },
    java_dir: "java",
    class_path: [],
    main_class: "a.B",
    verify_components: { dirs: [], files: [] },
  };
}

export function settingsOf(gameDir: string, ram = 4096): Settings {
  return { game_dir: gameDir, ram, debug: false, network: { auto_update: true, range_kb: 0 } };
}
