import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type RefObject } from "react";
import { openProfile } from "../../native";
import chainLinkUrl from "../../assets/chain-link.svg";
import { reportFailure } from "../../lib/reportFailure";
import { Button } from "../../widgets/Button";
import "./ProfileMenu.css";

const GAP_PX = 5;
/** Kept inside the window when the trigger is narrower than the menu. */
const EDGE_PX = 10;

type Props = {
  username: string;
  /** The sidebar item that opened the menu; the menu hangs below it, flush with its right end. */
  trigger: RefObject<HTMLElement | null>;
  onClose: () => void;
  onSwitchAccount: () => void;
  onSignOut: () => void;
};

function ProfileLink({ label }: { label: string }) {
  return (
    <Button variant="bare" role="menuitem" className="profile-menu__entry" onClick={() => void openProfile().catch(reportFailure(`Opening "${label}"`))}>
      <img src={chainLinkUrl} width={16} height={16} alt="" draggable={false} />
      {label}
    </Button>
  );
}

/** The player's menu: account pages, account switch and sign-out. */
export function ProfileMenu({ username, trigger, onClose, onSwitchAccount, onSignOut }: Props) {
  const box = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ top: number; left: number } | null>(null);

  useLayoutEffect(() => {
    const anchor = trigger.current?.getBoundingClientRect();
    const width = box.current?.offsetWidth ?? 0;
    if (!anchor) return;
    setPlace({ top: anchor.bottom + GAP_PX, left: Math.max(EDGE_PX, anchor.right - width) });
  }, [trigger]);

  // The keyboard starts on the first entry, once the menu is placed: a box still hidden while it
  // is measured cannot take the focus.
  const placed = place !== null;
  useEffect(() => {
    if (placed) box.current?.querySelector<HTMLElement>("[role='menuitem']")?.focus();
  }, [placed]);

  // The keyboard leaving it (Tab past either end) closes it; moving to the trigger is the trigger's own.
  useEffect(() => {
    const menu = box.current;
    if (!menu) return undefined;
    const onFocusOut = (event: FocusEvent) => {
      const next = event.relatedTarget as Node | null;
      if (next && (menu.contains(next) || trigger.current?.contains(next))) return;
      onClose();
    };
    menu.addEventListener("focusout", onFocusOut);
    return () => menu.removeEventListener("focusout", onFocusOut);
  }, [trigger, onClose]);

  // A press anywhere else, or Escape, closes it; a press on the trigger is the trigger's own.
  // Escape gives the keyboard back to the trigger.
  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node | null;
      if (box.current?.contains(target) || trigger.current?.contains(target)) return;
      onClose();
    };
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key !== "Escape") return;
      if (box.current?.contains(document.activeElement)) trigger.current?.focus();
      onClose();
    };
    window.addEventListener("mousedown", onPress);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("mousedown", onPress);
      window.removeEventListener("keydown", onKey);
    };
  }, [trigger, onClose]);

  // Up and down move through the entries, round the ends.
  const onMenuKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    const entries = [...event.currentTarget.querySelectorAll<HTMLElement>("[role='menuitem']")];
    const at = entries.indexOf(document.activeElement as HTMLElement);
    const step = event.key === "ArrowDown" ? 1 : -1;
    event.preventDefault();
    entries[(at + step + entries.length) % entries.length]?.focus();
  };

  return (
    <div
      ref={box}
      className="profile-menu"
      role="menu"
      aria-label={username}
      // A press inside on no entry keeps the keyboard in the menu instead of dropping it.
      tabIndex={-1}
      onKeyDown={onMenuKeyDown}
      data-profile-menu=""
      style={place ? { top: place.top, left: place.left } : { visibility: "hidden" }}
    >
      <div className="profile-menu__name">{username}</div>
      <div className="profile-menu__rule" />
      <div className="profile-menu__entries">
        <ProfileLink label="Учетная запись" />
        <ProfileLink label="Настроить учетную запись" />
        <Button variant="bare" role="menuitem" className="profile-menu__entry" onClick={onSwitchAccount}>
          Сменить учетную запись
        </Button>
        <Button variant="bare" role="menuitem" className="profile-menu__entry" onClick={onSignOut}>
          Выйти из учетной записи
        </Button>
      </div>
    </div>
  );
}
