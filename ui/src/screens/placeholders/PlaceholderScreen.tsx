import type { ReactNode } from "react";
import "./placeholder.css";

type Props = {
  /** Marks the screen for tests and for whoever replaces it. */
  name: string;
  children?: ReactNode;
  data?: Record<`data-${string}`, string>;
};

/** Stands in for a screen that is not built yet. */
export function PlaceholderScreen({ name, children, data }: Props) {
  return (
    <div className="placeholder-screen" data-screen={name} {...data}>
      {children}
    </div>
  );
}
