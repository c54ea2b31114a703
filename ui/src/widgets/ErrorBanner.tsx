import "./ErrorBanner.css";

type Props = {
  message: string;
  className?: string;
  /** A plain notice: no "Ошибка!" over it, and the frame's colours instead of the danger colour. */
  notice?: boolean;
};

/** The error box: a fixed title and the message, sliding in from above; or the same box as a notice. */
export function ErrorBanner({ message, className, notice = false }: Props) {
  const classes = ["error-banner", notice ? "error-banner--notice" : "", className ?? ""].filter(Boolean).join(" ");
  return (
    <div role={notice ? "status" : "alert"} className={classes}>
      {!notice && <div className="error-banner__title">Ошибка!</div>}
      <div className="error-banner__message">{message}</div>
    </div>
  );
}
