import type { ReactNode } from "react";
import { CheckIcon } from "./icons";
import "./Checkbox.css";

type Props = {
  checked: boolean;
  /** Called at once with the new state; there is nothing to confirm. */
  onChange: (checked: boolean) => void;
  label: ReactNode;
  disabled?: boolean;
  className?: string;
};

export function Checkbox({ checked, onChange, label, disabled = false, className }: Props) {
  return (
    <label className={className ? `checkbox ${className}` : "checkbox"}>
      <input
        type="checkbox"
        className="checkbox__input"
        checked={checked}
        disabled={disabled}
        onChange={(event) => {
          const wanted = event.currentTarget.checked;
          // The box shows what its owner holds: React puts a controlled box back after every
          // change, Preact's compatible runtime only when the owner's value changes, so a change the
          // owner refuses (a failed call) would leave the box ticked under an empty mark. A change
          // it takes draws the box again.
          event.currentTarget.checked = checked;
          onChange(wanted);
        }}
      />
      <span className="checkbox__box" aria-hidden="true">
        {checked && <CheckIcon className="checkbox__mark" />}
      </span>
      <span className="checkbox__label">{label}</span>
    </label>
  );
}
