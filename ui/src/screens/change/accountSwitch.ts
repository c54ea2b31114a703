// What the account screen does with the remembered accounts.
import type { SavedAccount } from "../../native";
import { failureText } from "../../lib/failureText";
import { withEntries } from "../../stores/storedLists";
import { movedAsideTexts, type Stores } from "../../stores/storedValues";

export const switchTexts = {
  removeFailed: "Произошла ошибка при удалении аккаунта.",
  switchFailed: "Произошла ошибка при смене аккаунта.",
} as const;

export type AccountSwitchView = {
  showAccounts(accounts: SavedAccount[], currentUuid: string): void;
  clearSelection(): void;
  showError(text: string): void;
  /** Something the player must be told once (a damaged stored list was moved aside). */
  showNotice(text: string): void;
  goToLogin(bootstrap: boolean): void;
};

export async function enterAccountSwitch(stores: Stores, view: AccountSwitchView): Promise<void> {
  try {
    const accounts = await stores.readList("accounts");
    if (accounts.movedAside !== null) view.showNotice(movedAsideTexts.accounts);
    const current = await stores.read("current_account");
    view.showAccounts(accounts.entries, current);
  } catch (reason) {
    view.showError(failureText(reason));
  }
}

/**
 * Removes the selected account from the stored list, as it is now (another
 * window of time may have changed it since the screen read it). Entries the
 * page does not understand stay as they were.
 */
export async function removeAccount(stores: Stores, view: AccountSwitchView, uuid: string, currentUuid: string): Promise<void> {
  try {
    const accounts = await stores.readList("accounts");
    if (!accounts.entries.some((account) => account.uuid === uuid)) {
      view.showError(switchTexts.removeFailed);
      return;
    }
    const left = accounts.entries.filter((account) => account.uuid !== uuid);
    await stores.writeList("accounts", withEntries(accounts, left));
    view.showAccounts(left, currentUuid);
    view.clearSelection();
  } catch (reason) {
    view.showError(failureText(reason));
  }
}

/** Makes the selected account the current one; sign-in then resumes it when "auto_login" is on. */
export async function switchAccount(stores: Stores, view: AccountSwitchView, uuid: string): Promise<void> {
  try {
    const accounts = await stores.readList("accounts");
    if (!accounts.entries.some((account) => account.uuid === uuid)) {
      view.showError(switchTexts.switchFailed);
      return;
    }
    await stores.write("current_account", uuid);
    view.goToLogin(true);
  } catch (reason) {
    view.showError(failureText(reason));
  }
}
