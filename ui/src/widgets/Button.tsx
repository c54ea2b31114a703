import type { ButtonHTMLAttributes } from "react";
import "./Button.css";

/**
 * primary: the accent; secondary: outlined; danger: dangerous actions;
 * bare: no chrome of its own (icon buttons, text links). Every variant
 * dims under the pointer while enabled; the three filled ones turn grey
 * when disabled.
 */
export type ButtonVariant = "primary" | "secondary" | "danger" | "bare";

type Props = Omit<ButtonHTMLAttributes<HTMLButtonElement>, "type"> & {
  variant: ButtonVariant;
  type?: "button" | "submit";
};

export function Button({ variant, className, type = "button", ...rest }: Props) {
  const classes = `button button--${variant}${className ? ` ${className}` : ""}`;
  return <button type={type} className={classes} {...rest} />;
}
