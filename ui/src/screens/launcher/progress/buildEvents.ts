// The two event subscriptions of a shown build. Each is made at most once
// per visit, so however often the page asks, one handler serves each
// event name, and both go when the page is left.
import { onDownloadProgress, onGameOutput, type DownloadProgress, type Unlisten } from "../../../native";

export type BuildEvents = {
  followProgress(): void;
  followOutput(): void;
  release(): void;
};

export function buildEvents(buildId: string, onProgress: (progress: DownloadProgress) => void, onLine: (line: string) => void): BuildEvents {
  let progress: Unlisten | null = null;
  let output: Unlisten | null = null;
  let released = false;
  return {
    followProgress() {
      if (!released && !progress) progress = onDownloadProgress(buildId, onProgress);
    },
    followOutput() {
      if (!released && !output) output = onGameOutput(buildId, onLine);
    },
    release() {
      released = true;
      progress?.();
      output?.();
      progress = null;
      output = null;
    },
  };
}
