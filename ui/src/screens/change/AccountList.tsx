import { useState, type KeyboardEvent } from "react";
import type { SavedAccount } from "../../native";

type Props = {
  accounts: readonly SavedAccount[];
  currentUuid: string;
  selectedUuid: string;
  /** The id of the text that names the list. */
  labelledBy: string;
  /** An account other than the current one was picked. */
  onSelect: (uuid: string) => void;
};

type EntryProps = { account: SavedAccount; id: string; current: boolean; selected: boolean; active: boolean; onPick: () => void };

// By place, not by uuid: a stored uuid need not make a valid id.
const entryId = (index: number) => `account-entry-${index}`;

function AccountEntry({ account, id, current, selected, active, onPick }: EntryProps) {
  const role = current ? "current" : selected ? "selected" : "other";
  return (
    <li
      id={id}
      role="option"
      aria-selected={selected}
      aria-disabled={current}
      data-account={role}
      className={`account-entry account-entry--${role}${active ? " account-entry--active" : ""}`}
      onClick={onPick}
    >
      <span className="account-entry__login">{account.login}</span>
      {current && <span className="account-entry__note">Текущий аккаунт</span>}
      {selected && <span className="account-entry__note">Выбранный аккаунт</span>}
    </li>
  );
}

/**
 * The remembered accounts as a list box, like the server list: the list takes the keyboard (one
 * Tab stop), the arrows, Home and End move through the accounts, Enter or Space picks the one
 * moved to; the current account is passed over and cannot be picked, by keyboard or pointer.
 */
export function AccountList({ accounts, currentUuid, selectedUuid, labelledBy, onSelect }: Props) {
  const choosable = accounts.filter((account) => account.uuid !== currentUuid).map((account) => account.uuid);
  const [active, setActive] = useState("");
  // The account under the keyboard: the one moved to while it is listed, else the selected one, else the first.
  const shown = choosable.includes(active) ? active : choosable.includes(selectedUuid) ? selectedUuid : (choosable[0] ?? "");
  const shownIndex = accounts.findIndex((account) => account.uuid === shown);

  const pick = (uuid: string) => {
    if (!choosable.includes(uuid)) return;
    setActive(uuid);
    if (uuid !== selectedUuid) onSelect(uuid);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLUListElement>) => {
    if (choosable.length === 0) return;
    const at = Math.max(0, choosable.indexOf(shown));
    const moves: Record<string, number> = {
      ArrowDown: Math.min(at + 1, choosable.length - 1),
      ArrowUp: Math.max(at - 1, 0),
      Home: 0,
      End: choosable.length - 1,
    };
    const move = moves[event.key];
    if (move !== undefined) {
      event.preventDefault();
      const next = choosable[move] ?? shown;
      setActive(next);
      const index = accounts.findIndex((account) => account.uuid === next);
      document.getElementById(entryId(index))?.scrollIntoView?.({ block: "nearest" });
    } else if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      pick(shown);
    }
  };

  return (
    <ul
      className="account-switch__list"
      role="listbox"
      aria-labelledby={labelledBy}
      tabIndex={0}
      aria-activedescendant={shownIndex < 0 ? undefined : entryId(shownIndex)}
      onKeyDown={onKeyDown}
    >
      {accounts.map((account, index) => (
        <AccountEntry
          key={account.uuid}
          id={entryId(index)}
          account={account}
          current={account.uuid === currentUuid}
          selected={account.uuid === selectedUuid}
          active={account.uuid === shown}
          onPick={() => pick(account.uuid)}
        />
      ))}
    </ul>
  );
}
