import { useCallback, useMemo, useState } from "react";
import type { SavedAccount } from "../../native";
import { useRouteMoves } from "../../app/useRouteMoves";
import { guardView } from "../../flows/screenFlow";
import { useScreenFlow } from "../../flows/useScreenFlow";
import { stores } from "../../stores/storedValues";
import { Button } from "../../widgets/Button";
import { AuthFrame, type ShownError } from "../auth/AuthFrame";
import { AccountList } from "./AccountList";
import { enterAccountSwitch, removeAccount, switchAccount, type AccountSwitchView } from "./accountSwitch";
import "./AccountSwitchScreen.css";

const box = { width: 650, padding: 20, background: "#1E1E1E" } as const;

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
      showNotice: (text) => setError({ text, notice: true }),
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
        <p className="account-switch__hint" id="account-switch-hint">
          Выберите учетную запись
        </p>
        <AccountList
          accounts={accounts}
          currentUuid={currentUuid}
          selectedUuid={selectedUuid}
          labelledBy="account-switch-hint"
          onSelect={setSelectedUuid}
        />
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
