import { describe, expect, it } from "vitest";
import { memoryAt, segmentFill } from "./memoryScale";

// 870 px wide: segments of 100 px, segment k from k × 110 to k × 110 + 100.
const W = 870;

describe("memoryAt", () => {
  it.each([
    ["the left edge", 0, 0],
    ["left of the bar", -40, 0],
    ["the middle of the first segment", 50, 1024],
    ["the end of the first segment", 100, 2048],
    ["the gap after the third segment", 325, 6144],
    ["inside the third segment, just before the gap", 315, 6042],
    ["the start of the fourth segment", 330, 6144],
    ["a quarter into the fifth segment", 465, 8704],
    ["a third into the second segment (rounded)", 110 + 100 / 3, 2731],
    ["the last segment's end", 870 - 1e-9, 16384],
    ["the right edge", W, 16384],
    ["right of the bar", W + 200, 16384],
  ])("%s (x = %d) gives %d MB", (_where, x, mb) => {
    expect(memoryAt(x, W)).toBe(mb);
  });

  it("gives 0 for a bar too narrow to draw", () => {
    expect(memoryAt(30, 60)).toBe(0);
  });
});

describe("segmentFill", () => {
  it.each([
    [0, [0, 0, 0, 0, 0, 0, 0, 0]],
    [2048, [1, 0, 0, 0, 0, 0, 0, 0]],
    [5120, [1, 1, 0.5, 0, 0, 0, 0, 0]],
    [16384, [1, 1, 1, 1, 1, 1, 1, 1]],
    [20000, [1, 1, 1, 1, 1, 1, 1, 1]],
  ])("%d MB fills the segments %j", (value, fills) => {
    expect(fills.map((_, k) => segmentFill(value, k))).toEqual(fills);
  });
});
