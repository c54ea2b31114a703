import { getLauncherUpdate, reopenWithLauncherUpdate, serverIsAlive } from "../../native";
import { wait as realWait, type Wait } from "../../flows/screenFlow";
import { reportFailure } from "../../lib/reportFailure";
import { startTexts } from "./texts";

/** Each step is held on screen this long so the player can read it. */
export const STEP_WAIT_MS = 2000;

export type StartSequenceView = {
  showStatus(text: string): void;
  /** The connection check failed; the sequence ends for good. */
  showFailure(): void;
  goToLogin(): void;
};

export type StartSequenceDeps = {
  commands: {
    serverIsAlive: typeof serverIsAlive;
    getLauncherUpdate: typeof getLauncherUpdate;
    reopenWithLauncherUpdate: typeof reopenWithLauncherUpdate;
  };
  wait: Wait;
};

export const startSequenceDeps: StartSequenceDeps = {
  commands: { serverIsAlive, getLauncherUpdate, reopenWithLauncherUpdate },
  wait: realWait,
};

/**
 * Checks the connection and the launcher's own update, then hands over to
 * sign-in. Stops between steps once `signal` aborts (the screen was left).
 * The update is a bonus: when asking for it or installing it fails, this
 * launcher carries on to sign-in as it is.
 */
export async function runStartSequence(
  view: StartSequenceView,
  signal: AbortSignal,
  { commands, wait }: StartSequenceDeps = startSequenceDeps,
): Promise<void> {
  view.showStatus(startTexts.checkingConnection);
  if (!(await wait(STEP_WAIT_MS, signal))) return;

  try {
    await commands.serverIsAlive();
  } catch {
    // Whatever the reason, the player sees one fixed message and has to restart.
    if (!signal.aborted) view.showFailure();
    return;
  }
  if (signal.aborted) return;

  view.showStatus(startTexts.checkingUpdates);
  if (!(await wait(STEP_WAIT_MS, signal))) return;
  const update = await commands.getLauncherUpdate().catch((reason: unknown) => {
    reportFailure("Asking for a launcher update")(reason);
    return [];
  });
  if (signal.aborted) return;

  if (update.length > 0) {
    view.showStatus(startTexts.installingUpdate);
    if (!(await wait(STEP_WAIT_MS, signal))) return;
    // Normally the process ends here; when the new launcher could not be
    // started the command answers (or fails) and this launcher carries on.
    await commands.reopenWithLauncherUpdate(update).catch(reportFailure("Installing the launcher update"));
    if (signal.aborted) return;
  }

  if (!(await wait(STEP_WAIT_MS, signal))) return;
  view.goToLogin();
}
