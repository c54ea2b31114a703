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
        onChange={(event) => onChange(event.target.checked)}
      />
      <span className="checkbox__box" aria-hidden="true">
        {checked && <CheckIcon className="checkbox__mark" />}
      </span>
      <span className="checkbox__label">{label}</span>
    </label>
  );
}
