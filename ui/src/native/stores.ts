// The persistent store (survives restarts) and the session store (lives
// as long as the launcher). A value never written reads back as null.
import { callCommand } from "./call";
import type { Json } from "./json";
import type { PersistentValues, PlayState, SessionValues } from "./records";

export async function getManagerValue<K extends keyof PersistentValues>(name: K): Promise<PersistentValues[K] | null> {
  return (await callCommand("get_manager_value", { name })) as PersistentValues[K] | null;
}

export async function setManagerValue<K extends keyof PersistentValues>(name: K, value: PersistentValues[K]): Promise<void> {
  await callCommand("set_manager_value", { name, value: value as Json });
}

export async function getStorageValue<K extends keyof SessionValues>(name: K): Promise<SessionValues[K] | null> {
  return (await callCommand("get_storage_value", { name })) as SessionValues[K] | null;
}

export async function setStorageValue<K extends keyof SessionValues>(name: K, value: SessionValues[K]): Promise<void> {
  await callCommand("set_storage_value", { name, value: value as Json });
}

/** A build's play state lives in the session store under the build's id. */
export async function getPlayState(buildId: string): Promise<PlayState | null> {
  return (await callCommand("get_storage_value", { name: buildId })) as PlayState | null;
}

export async function setPlayState(buildId: string, state: PlayState): Promise<void> {
  await callCommand("set_storage_value", { name: buildId, value: state });
}
