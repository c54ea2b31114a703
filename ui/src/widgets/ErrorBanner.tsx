import "./ErrorBanner.css";

type Props = {
  message: string;
  className?: string;
};

/** The error box: a fixed title and the message, sliding in from above. */
export function ErrorBanner({ message, className }: Props) {
  return (
    <div role="alert" className={className ? `error-banner ${className}` : "error-banner"}>
      <div className="error-banner__title">Ошибка!</div>
      <div className="error-banner__message">{message}</div>
    </div>
  );
}
