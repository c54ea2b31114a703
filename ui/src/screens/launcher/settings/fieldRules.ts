// How the settings page reads its two number fields.
import { MEMORY_MAX_MB } from "./memoryScale";

/** The settings record carries the speed limit as a 32-bit integer; a larger one would fail every download call. */
export const SPEED_MAX_KB = 2147483647;

/** Empty is 0; anything else is read as a whole number (what is no number counts as 0; the callers hold the range). */
function wholeNumber(text: string): number {
  const value = Math.trunc(Number(text.trim()));
  return Number.isNaN(value) ? 0 : value;
}

/** Game memory in MB, held between 0 and 16384. */
export function readMemoryField(text: string): number {
  return Math.min(Math.max(wholeNumber(text), 0), MEMORY_MAX_MB);
}

/** Download limit in KB/s: a negative number gives 0 (no limit). */
export function readSpeedField(text: string): number {
  return Math.min(Math.max(wholeNumber(text), 0), SPEED_MAX_KB);
}
