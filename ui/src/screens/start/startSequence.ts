import { getLauncherUpdate, reopenWithLauncherUpdate, serverIsAlive } from "../../native";
import { pause } from "../../lib/pause";
import { startTexts } from "./texts";

/** Each step is held on screen this long so the player can read it. */
export const STEP_WAIT_MS = 2000;

export type StartSequenceView = {
  showStatus(text: string): void;
  /** The connection check failed; the sequence ends for good. */
  showFailure(): void;
  goToLogin(): void;
};

/**
 * Checks the connection and the launcher's own update, then hands over to
 * sign-in. Stops between steps once `signal` aborts (the screen was left).
 * A failure of the update steps is not expected (the native side answers
 * an empty list instead) and ends the sequence where it is.
 */
export async function runStartSequence(view: StartSequenceView, signal: AbortSignal): Promise<void> {
  view.showStatus(startTexts.checkingConnection);
  if (!(await pause(STEP_WAIT_MS, signal))) return;

  try {
    await serverIsAlive();
  } catch {
    // Whatever the reason, the player sees one fixed message and has to restart.
    if (!signal.aborted) view.showFailure();
    return;
  }
  if (signal.aborted) return;

  view.showStatus(startTexts.checkingUpdates);
  if (!(await pause(STEP_WAIT_MS, signal))) return;
  const update = await getLauncherUpdate();
  if (signal.aborted) return;

  if (update.length > 0) {
    view.showStatus(startTexts.installingUpdate);
    if (!(await pause(STEP_WAIT_MS, signal))) return;
    // Normally the process ends here; when the new launcher could not be
    // started the command answers and this launcher carries on.
    await reopenWithLauncherUpdate(update);
    if (signal.aborted) return;
  }

  if (!(await pause(STEP_WAIT_MS, signal))) return;
  view.goToLogin();
}
