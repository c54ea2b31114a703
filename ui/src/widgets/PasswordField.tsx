import { useState, type MouseEvent } from "react";
import { EyeIcon, EyeOffIcon } from "./icons";
import "./PasswordField.css";

type Props = {
  value: string;
  onChange: (value: string) => void;
  id?: string;
  disabled?: boolean;
  className?: string;
};

/**
 * A password input with its own show/hide toggle at the right end. The toggle acts on a press of
 * the primary pointer button without taking the focus from the field, and is a Tab stop of its own
 * that Space or Enter switches.
 */
export function PasswordField({ value, onChange, id, disabled = false, className }: Props) {
  const [shown, setShown] = useState(false);
  const toggle = () => setShown((current) => !current);

  // Acting on mousedown and cancelling it keeps the focus (and caret) in the field.
  const onToggleMouseDown = (event: MouseEvent<HTMLButtonElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    toggle();
  };
  // A click from the keyboard (Space, Enter) has no pointer press before it; the pointer's own
  // click has acted already on its press.
  const onToggleClick = (event: MouseEvent<HTMLButtonElement>) => {
    if (event.detail === 0) toggle();
  };

  return (
    <div className={className ? `password-field ${className}` : "password-field"}>
      <input
        id={id}
        className="password-field__input"
        type={shown ? "text" : "password"}
        value={value}
        disabled={disabled}
        autoComplete="current-password"
        onChange={(event) => onChange(event.target.value)}
      />
      <button
        type="button"
        className="password-field__toggle"
        aria-label={shown ? "Скрыть пароль" : "Показать пароль"}
        aria-controls={id}
        disabled={disabled}
        onMouseDown={onToggleMouseDown}
        onClick={onToggleClick}
      >
        {shown ? <EyeOffIcon size={20} /> : <EyeIcon size={20} />}
      </button>
    </div>
  );
}
