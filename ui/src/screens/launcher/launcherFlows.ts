// The launcher screen's choice of page and the player's account moves.
import { pauseDownload, PlayState, tryLogout, type LastPage, type PlayerProfile } from "../../native";
import { reportFailure } from "../../lib/reportFailure";
import { withEntries } from "../../stores/storedLists";
import { stores as realStores, type Stores } from "../../stores/storedValues";
import type { PlayPages } from "./main/playPages";

export type LauncherDeps = {
  stores: Stores;
  commands: {
    tryLogout: typeof tryLogout;
    pauseDownload: typeof pauseDownload;
  };
};

export const launcherDeps: LauncherDeps = {
  stores: realStores,
  commands: { tryLogout, pauseDownload },
};

export type LauncherEntryView = {
  showProfile(profile: PlayerProfile | null): void;
  showPage(page: LastPage): void;
};

/**
 * The page shown on entry: the stored one, except that a stored library
 * without `lib_access` falls back to the main page, which is stored.
 */
export async function enterLauncher({ stores }: Pick<LauncherDeps, "stores">, view: LauncherEntryView): Promise<void> {
  let page: LastPage = "main";
  try {
    const stored = await stores.read("last_page");
    const profile = await stores.readSession("session_account");
    view.showProfile(profile);
    if (stored === "lib" && profile?.lib_access !== true) {
      await stores.write("last_page", "main");
    } else {
      page = stored;
    }
  } finally {
    // Whatever failed, the player gets a page.
    view.showPage(page);
  }
}

/**
 * Runs one step of a move away from the account; a failed step is only
 * reported, so the player is never held on a screen they asked to leave.
 */
async function attempt(what: string, step: () => Promise<unknown>): Promise<void> {
  try {
    await step();
  } catch (reason) {
    reportFailure(what)(reason);
  }
}

/** Pauses every build's download, in the session list's order, and shows each as PLAY. */
async function pauseEveryBuild({ stores, commands }: LauncherDeps): Promise<void> {
  let outputs: { id: string }[] = [];
  await attempt("Reading the builds", async () => {
    outputs = await stores.readSession("outputs");
  });
  for (const { id } of outputs) {
    await attempt(`Pausing the download of ${id}`, () => commands.pauseDownload(id));
    await attempt(`Storing the play state of ${id}`, () => stores.writePlayState(id, PlayState.PLAY));
  }
}

export type AccountMoveView = {
  goToChange(): void;
  goToLogin(bootstrap: boolean): void;
};

/** The running play flows of the account leaving; stopped before anything else, so none goes on with its token. */
export type AccountWork = Pick<PlayPages, "stopAll">;

/** "Сменить учетную запись": the account's play flows stopped, every download paused, then the account screen. */
export async function leaveForAccountSwitch(deps: LauncherDeps, view: AccountMoveView, work: AccountWork): Promise<void> {
  work.stopAll();
  await pauseEveryBuild(deps);
  view.goToChange();
}

/**
 * "Выйти из учетной записи": the account's play flows stop (no further
 * check, download or game), the server forgets the session (its answer is
 * not looked at), every download is paused, the account is forgotten here
 * too, and sign-in comes up without resuming anyone.
 */
export async function signOut(deps: LauncherDeps, view: AccountMoveView, profile: PlayerProfile | null, work: AccountWork): Promise<void> {
  const { stores, commands } = deps;
  work.stopAll();
  if (profile) await attempt("Signing out", () => commands.tryLogout(profile.token));
  await pauseEveryBuild(deps);
  if (profile) {
    await attempt("Forgetting the account", async () => {
      const accounts = await stores.readList("accounts");
      const left = accounts.entries.filter((account) => account.uuid !== profile.uuid);
      await stores.writeList("accounts", withEntries(accounts, left));
    });
  }
  await attempt("Clearing the current account", () => stores.write("current_account", ""));
  view.goToLogin(false);
}
