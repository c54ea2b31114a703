import { useState, type KeyboardEvent, type MouseEvent } from "react";
import { EyeIcon, EyeOffIcon } from "./icons";
import "./PasswordField.css";

type Props = {
  value: string;
  onChange: (value: string) => void;
  id?: string;
  disabled?: boolean;
  className?: string;
  onKeyDown?: (event: KeyboardEvent<HTMLInputElement>) => void;
};

/** A password input with its own show/hide toggle at the right end. */
export function PasswordField({ value, onChange, id, disabled = false, className, onKeyDown }: Props) {
  const [shown, setShown] = useState(false);

  // Acting on mousedown and cancelling it keeps the focus (and caret) in the field.
  const onToggle = (event: MouseEvent<HTMLButtonElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    setShown((current) => !current);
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
        onKeyDown={onKeyDown}
      />
      <button
        type="button"
        tabIndex={-1}
        className="password-field__toggle"
        aria-label={shown ? "Скрыть пароль" : "Показать пароль"}
        onMouseDown={onToggle}
      >
        {shown ? <EyeOffIcon size={20} /> : <EyeIcon size={20} />}
      </button>
    </div>
  );
}
