import { listenBridge, type Unlisten } from "./bridge";

/** Payload of "progress_" + build id, about once a second while a download runs. */
export type DownloadProgress = {
  /** Whole percent; 100 or more means the download has ended (for any reason). */
  progress: number;
  remaining_seconds: number;
  downloaded_kb: number;
  total_bytes: number;
  /** KB/s over the last interval; null counts as 0. */
  speed_kb: number | null;
};

export const progressEventName = (buildId: string): string => `progress_${buildId}`;
export const debugEventName = (buildId: string): string => `debug_${buildId}`;

export function onDownloadProgress(buildId: string, handler: (progress: DownloadProgress) => void): Unlisten {
  return listenBridge(progressEventName(buildId), (payload) => handler(payload as DownloadProgress));
}

/** One line of the game's output, sent while a build with `debug` on runs. */
export function onGameOutput(buildId: string, handler: (line: string) => void): Unlisten {
  return listenBridge(debugEventName(buildId), (payload) => handler(String(payload)));
}
