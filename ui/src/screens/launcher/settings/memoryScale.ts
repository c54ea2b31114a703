// The memory bar's scale: eight segments of 2048 MB, 10 px apart.

export const MEMORY_MAX_MB = 16384;
export const SEGMENT_COUNT = 8;
export const SEGMENT_MB = 2048;
export const SEGMENT_GAP_PX = 10;

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

/** The value for a pointer `x` px from the left edge of a bar `width` px wide; a gap counts as the end of the segment before it. */
export function memoryAt(x: number, width: number): number {
  const segment = (width - (SEGMENT_COUNT - 1) * SEGMENT_GAP_PX) / SEGMENT_COUNT;
  if (segment <= 0) return 0;
  const held = clamp(x, 0, width);
  if (held >= width) return MEMORY_MAX_MB;
  const k = Math.floor(held / (segment + SEGMENT_GAP_PX));
  const inside = held - k * (segment + SEGMENT_GAP_PX);
  const segments = inside <= segment ? k + inside / segment : k + 1;
  return Math.round(Math.min(segments * SEGMENT_MB, MEMORY_MAX_MB));
}

/** How much of segment `k` the value fills, 0 to 1. */
export function segmentFill(value: number, k: number): number {
  return clamp((value - k * SEGMENT_MB) / SEGMENT_MB, 0, 1);
}
