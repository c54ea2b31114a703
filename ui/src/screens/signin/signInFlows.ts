// Sign-in, session resume and what the sign-in screen does on entry.
import { getOutputs, tryAuthorize, tryRefresh, type PlayerProfile, type SavedAccount } from "../../native";
import { wait as realWait, whileBusy, type Wait } from "../../flows/screenFlow";
import { failureText } from "../../lib/failureText";
import { reportFailure } from "../../lib/reportFailure";
import { withEntries } from "../../stores/storedLists";
import { movedAsideTexts, stores as realStores, type Stores } from "../../stores/storedValues";

/** Sign-in and resume hold the overlay this long before asking the server. */
export const AUTH_WAIT_MS = 1000;

export type AuthDeps = {
  commands: {
    tryAuthorize: typeof tryAuthorize;
    tryRefresh: typeof tryRefresh;
    getOutputs: typeof getOutputs;
  };
  stores: Stores;
  wait: Wait;
};

export const authDeps: AuthDeps = {
  commands: { tryAuthorize, tryRefresh, getOutputs },
  stores: realStores,
  wait: realWait,
};

/** What the sign-in flows show. */
export type AuthView = {
  setBusy(busy: boolean): void;
  showError(text: string): void;
  hideError(): void;
  clearPassword(): void;
  goToLauncher(): void;
};

export type SignInEntryView = AuthView & {
  /** Something the player must be told once (a damaged stored list was moved aside). */
  showNotice(text: string): void;
  setChecks(keepPassword: boolean, autoLogin: boolean): void;
  setLogin(login: string): void;
  setPassword(password: string): void;
  /** The stored values are on the form (or could not be read); a resume may still follow. */
  formFilled(): void;
};

/**
 * Fetches the builds offered to the player into the session store. A build
 * marked `main` (the first one) becomes the selected build, whatever was
 * selected before.
 */
export async function fetchOutputs({ commands, stores }: Pick<AuthDeps, "commands" | "stores">, token: string): Promise<void> {
  const outputs = await commands.getOutputs(token);
  await stores.writeSession("outputs", outputs);
  const main = outputs.find((output) => output.main);
  if (main) await stores.write("selected_client", main.id);
}

/** The remembered accounts, for a flow that has nowhere to tell of a list moved aside but the console. */
async function readAccounts(stores: Stores) {
  const accounts = await stores.readList("accounts");
  if (accounts.movedAside !== null) reportFailure("Reading accounts")(movedAsideTexts.accounts);
  return accounts;
}

// Both ways in share the frame: busy for the whole run, the wait, and on a
// failure the text shown unchanged and the password emptied. Nothing stored
// before a failure is undone.
async function authenticate(
  deps: AuthDeps,
  view: AuthView,
  signal: AbortSignal,
  ask: () => Promise<PlayerProfile>,
  keep: (profile: PlayerProfile) => Promise<void>,
): Promise<void> {
  await whileBusy(view.setBusy, async () => {
    view.hideError();
    if (!(await deps.wait(AUTH_WAIT_MS, signal))) return;
    try {
      const profile = await ask();
      await keep(profile);
      await deps.stores.writeSession("session_account", profile);
      view.clearPassword();
      await fetchOutputs(deps, profile.token);
      view.goToLauncher();
    } catch (reason) {
      view.showError(failureText(reason));
      view.clearPassword();
    }
  });
}

/**
 * Signs in with a login and password. With `remember` (the box "Запомнить
 * пароль") the password becomes "last_pass" and the account the current
 * one, moved to the end of the remembered list with its new refresh token;
 * without it nothing is remembered.
 */
export function signIn(deps: AuthDeps, view: AuthView, signal: AbortSignal, login: string, password: string, remember: boolean) {
  return authenticate(
    deps,
    view,
    signal,
    () => deps.commands.tryAuthorize(login, password),
    async (profile) => {
      if (!remember) return;
      await deps.stores.write("last_pass", password);
      const accounts = await readAccounts(deps.stores);
      const others = accounts.entries.filter((account) => account.uuid !== profile.uuid);
      const saved: SavedAccount = { uuid: profile.uuid, login: profile.username, refresh: profile.refresh };
      await deps.stores.writeList("accounts", withEntries(accounts, [...others, saved]));
      await deps.stores.write("current_account", profile.uuid);
    },
  );
}

/**
 * Resumes a saved session with its refresh token. The saved entry keeps its
 * place and login and takes the new refresh token; "current_account" and
 * "last_pass" stay as they are.
 */
export function resumeSession(deps: AuthDeps, view: AuthView, signal: AbortSignal, refreshToken: string) {
  return authenticate(
    deps,
    view,
    signal,
    () => deps.commands.tryRefresh(refreshToken),
    async (profile) => {
      const accounts = await readAccounts(deps.stores);
      const entries = [...accounts.entries];
      const index = entries.findIndex((account) => account.uuid === profile.uuid);
      const saved = entries[index];
      if (!saved) return;
      entries[index] = { login: saved.login, uuid: profile.uuid, refresh: profile.refresh };
      await deps.stores.writeList("accounts", withEntries(accounts, entries));
    },
  );
}

/**
 * On entry: the boxes from the stores, the current account's login, and
 * either the automatic resume (only when reached with `bootstrap` and with
 * "auto_login" on) or the kept password.
 */
export async function enterSignIn(deps: AuthDeps, view: SignInEntryView, signal: AbortSignal, bootstrap: boolean): Promise<void> {
  let refresh: string | null = null;
  try {
    const autoLogin = await deps.stores.read("auto_login");
    const keepPassword = await deps.stores.read("keep_password");
    const lastPass = await deps.stores.read("last_pass");
    view.setChecks(keepPassword, autoLogin);

    let account: SavedAccount | undefined;
    try {
      const accounts = await deps.stores.readList("accounts");
      if (accounts.movedAside !== null) view.showNotice(movedAsideTexts.accounts);
      const current = await deps.stores.read("current_account");
      account = current === "" ? undefined : accounts.entries.find((entry) => entry.uuid === current);
    } catch (reason) {
      // A list that cannot be read is shown, not resumed from; the form still gets the kept password.
      view.showError(failureText(reason));
    }
    if (account) {
      view.setLogin(account.login);
      if (bootstrap && autoLogin) refresh = account.refresh;
    }
    if (refresh === null && keepPassword && lastPass !== "") view.setPassword(lastPass);
  } catch (reason) {
    view.showError(failureText(reason));
    return;
  } finally {
    view.formFilled();
  }
  if (refresh !== null && !signal.aborted) await resumeSession(deps, view, signal, refresh);
}
