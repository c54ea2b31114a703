import { Fragment, useCallback, useMemo, useState } from "react";
import type { SavedAccount } from "../../native";
import { useRouteMoves } from "../../app/useRouteMoves";
import { guardView } from "../../flows/screenFlow";
import { useScreenFlow } from "../../flows/useScreenFlow";
import { stores } from "../../stores/storedValues";
import { Button } from "../../widgets/Button";
import { AuthFrame, type ShownError } from "../auth/AuthFrame";
import { enterAccountSwitch, removeAccount, switchAccount, type AccountSwitchView } from "./accountSwitch";
import "./AccountSwitchScreen.css";

const box = { width: 650, padding: 20, background: "#1E1E1E" } as const;

type EntryProps = {
  account: SavedAccount;
  current: boolean;
  selected: boolean;
  onSelect: () => void;
};

function AccountEntry({ account, current, selected, onSelect }: EntryProps) {
  const role = current ? "current" : selected ? "selected" : "other";
  return (
    <li
      role="option"
      aria-selected={selected}
      aria-disabled={current}
      data-account={role}
      className={`account-entry account-entry--${role}`}
      onClick={() => {
        if (!current && !selected) onSelect();
      }}
    >
      <span className="account-entry__login">{account.login}</span>
      {current && <span className="account-entry__note">Текущий аккаунт</span>}
      {selected && <span className="account-entry__note">Выбранный аккаунт</span>}
    </li>
  );
}

/** Route "/change": choose, remove or add one of the remembered accounts. */
export function AccountSwitchScreen() {
  const moves = useRouteMoves();
  const [accounts, setAccounts] = useState<SavedAccount[]>([]);
  const [currentUuid, setCurrentUuid] = useState("");
  const [selectedUuid, setSelectedUuid] = useState("");
  const [error, setError] = useState<ShownError | null>(null);
  const dismissError = useCallback(() => setError(null), []);

  const view = useMemo<AccountSwitchView>(
    () => ({
      showAccounts: (list, current) => {
        setAccounts(list);
        setCurrentUuid(current);
      },
      clearSelection: () => setSelectedUuid(""),
      showError: (text) => setError({ text }),
      goToLogin: (bootstrap) => moves.toLogin(bootstrap),
    }),
    [moves],
  );

  const start = useScreenFlow("Account switch", (signal) => enterAccountSwitch(stores, guardView(view, signal)));
  const selected = selectedUuid !== "";

  return (
    <AuthFrame screen="change" box={box} fill error={error} onErrorDismiss={dismissError}>
      <div className="account-switch">
        <h1 className="account-switch__title">Смена учетной записи</h1>
        <p className="account-switch__hint">Выберите учетную запись</p>
        <ul className="account-switch__list" role="listbox" aria-label="Выберите учетную запись">
          {accounts.map((account, index) => (
            <Fragment key={account.uuid}>
              {index > 0 && <li role="separator" className="account-switch__rule" />}
              <AccountEntry
                account={account}
                current={account.uuid === currentUuid}
                selected={account.uuid === selectedUuid}
                onSelect={() => setSelectedUuid(account.uuid)}
              />
            </Fragment>
          ))}
        </ul>
        <div className="account-switch__buttons">
          <Button
            variant="danger"
            disabled={!selected}
            onClick={() => start((signal) => removeAccount(stores, guardView(view, signal), selectedUuid, currentUuid))}
          >
            Удалить аккаунт
          </Button>
          <Button variant="secondary" onClick={() => moves.toLogin(false)}>
            Добавить аккаунт
          </Button>
          <Button variant="secondary" onClick={() => moves.toLogin(true)}>
            Отмена
          </Button>
          <Button
            variant="primary"
            className="account-switch__switch"
            disabled={!selected}
            onClick={() => start((signal) => switchAccount(stores, guardView(view, signal), selectedUuid))}
          >
            Сменить аккаунт
          </Button>
        </div>
      </div>
    </AuthFrame>
  );
}
