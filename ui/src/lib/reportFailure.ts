/**
 * For calls whose failure the player is not shown: the reason still goes
 * to the console so it can be found while developing.
 */
export function reportFailure(what: string): (reason: unknown) => void {
  return (reason) => console.error(`${what} failed:`, reason);
}
