// What the progress column shows for one "progress_" event.
import type { DownloadProgress } from "../../../native";

export type ProgressTexts = {
  remaining: string;
  speed: string;
  percent: string;
  /** 0 to 100. */
  bar: number;
  amount: string;
};

/** Before the first event and after the last one of a download. */
export const idleProgress: ProgressTexts = { remaining: "", speed: "", percent: "", bar: 0, amount: "" };

const twoDecimals = (value: number): string => value.toFixed(2);

/** The column's five values for a payload; a payload of 100 % or more ends the download and empties them. */
export function progressTexts(progress: DownloadProgress): ProgressTexts {
  if (progress.progress >= 100) return idleProgress;
  return {
    remaining: `Загрузка: Осталось ~ ${twoDecimals(progress.remaining_seconds / 60)} Мин.`,
    bar: progress.progress,
    percent: `${progress.progress}%`,
    amount: `${twoDecimals(progress.downloaded_kb / 1024)} Mb / ${twoDecimals(progress.total_bytes / 1024 / 1024)} Mb`,
    speed: `${twoDecimals((progress.speed_kb ?? 0) / 1024)} Mb/s`,
  };
}
