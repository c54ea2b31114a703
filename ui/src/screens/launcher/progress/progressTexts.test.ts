import { describe, expect, it } from "vitest";
import type { DownloadProgress } from "../../../native";
import { idleProgress, progressTexts } from "./progressTexts";

const running: DownloadProgress = { progress: 42, remaining_seconds: 90, downloaded_kb: 512, total_bytes: 1048576, speed_kb: 2048 };

describe("progressTexts", () => {
  it("forms the column's texts: decimal minutes, Mb with two decimals, the percent as sent", () => {
    expect(progressTexts(running)).toEqual({
      remaining: "Загрузка: Осталось ~ 1.50 Мин.",
      speed: "2.00 Mb/s",
      percent: "42%",
      bar: 42,
      amount: "0.50 Mb / 1.00 Mb",
    });
  });

  it.each([
    ["a null speed as 0", { speed_kb: null }, "speed", "0.00 Mb/s"],
    ["a speed below 1 Mb/s", { speed_kb: 100 }, "speed", "0.10 Mb/s"],
    ["the last seconds", { remaining_seconds: 1 }, "remaining", "Загрузка: Осталось ~ 0.02 Мин."],
    ["more than a gigabyte", { downloaded_kb: 1536000, total_bytes: 2147483648 }, "amount", "1500.00 Mb / 2048.00 Mb"],
    ["nothing yet", { progress: 0 }, "percent", "0%"],
  ] as const)("shows %s", (_case, change, text, shown) => {
    expect(progressTexts({ ...running, ...change })[text]).toBe(shown);
  });

  it.each([100, 101])("empties every text and the bar at %i %%", (progress) => {
    expect(progressTexts({ ...running, progress })).toEqual(idleProgress);
  });
});
