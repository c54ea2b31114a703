import type { InputHTMLAttributes } from "react";

type Props = Omit<InputHTMLAttributes<HTMLInputElement>, "type" | "value" | "onChange"> & {
  /** The value stored. */
  value: number;
  /** Takes the text typed, stores what it stands for and answers the value now stored. */
  commit: (text: string) => number;
};

/**
 * A number field that shows exactly the value stored after every change. React puts a controlled
 * field back to its value after each change; Preact's compatible runtime only writes the value
 * when it differs from the one rendered before, so a change that stores the same number again
 * (20000 held at 16384 while 16384 is stored, -1 held at 0 while 0 is) would leave the typed text
 * on screen. The field is put back here instead.
 */
export function NumberField({ value, commit, ...rest }: Props) {
  return (
    <input
      {...rest}
      type="number"
      value={String(value)}
      onChange={(event) => {
        const field = event.currentTarget;
        const stored = String(commit(field.value));
        if (field.value !== stored) field.value = stored;
      }}
    />
  );
}
