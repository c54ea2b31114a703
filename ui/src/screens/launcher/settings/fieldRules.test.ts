import { describe, expect, it } from "vitest";
import { readMemoryField, readSpeedField, SPEED_MAX_KB } from "./fieldRules";

describe("number fields", () => {
  it.each([
    ["", 0, 0],
    ["  ", 0, 0],
    ["4096", 4096, 4096],
    ["20000", 16384, 20000],
    ["100000", 16384, 100000],
    ["-5", 0, 0],
    ["1536.9", 1536, 1536],
    ["1e3", 1000, 1000],
    ["abc", 0, 0],
    ["99999999999", 16384, SPEED_MAX_KB],
  ])("%j reads as memory %d and speed %d", (text, memory, speed) => {
    expect(readMemoryField(text)).toBe(memory);
    expect(readSpeedField(text)).toBe(speed);
  });
});
