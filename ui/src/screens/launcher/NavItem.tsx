import type { ReactNode, Ref } from "react";

type Props = {
  /** Names the item for tests (data-nav). */
  name: string;
  icon: ReactNode;
  label: ReactNode;
  active?: boolean;
  /** Dimmed to 50 % and inert. */
  disabled?: boolean;
  onClick?: () => void;
  /** After the label (the profile item's chevron). */
  trailing?: ReactNode;
  expanded?: boolean;
  buttonRef?: Ref<HTMLButtonElement>;
};

/** One item of the sidebar: icon and label, grey background when shown or under the pointer. */
export function NavItem({ name, icon, label, active = false, disabled = false, onClick, trailing, expanded, buttonRef }: Props) {
  const classes = `nav-item${active ? " nav-item--active" : ""}`;
  return (
    <button
      ref={buttonRef}
      type="button"
      className={classes}
      data-nav={name}
      aria-current={active ? "page" : undefined}
      aria-expanded={expanded}
      disabled={disabled}
      // A click made by a script still reaches a disabled button; it does nothing either.
      onClick={disabled ? undefined : onClick}
    >
      <span className="nav-item__icon">{icon}</span>
      <span className="nav-item__label">{label}</span>
      {trailing}
    </button>
  );
}
