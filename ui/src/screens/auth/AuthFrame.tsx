import { useEffect, type CSSProperties, type ReactNode } from "react";
import { openForgot, openReg } from "../../native";
import chainLinkUrl from "../../assets/chain-link.svg";
import { reportFailure } from "../../lib/reportFailure";
import { Button } from "../../widgets/Button";
import { ErrorBanner } from "../../widgets/ErrorBanner";
import { LinkButtons } from "../../widgets/LinkButtons";
import { Logo } from "../../widgets/Logo";
import "./AuthFrame.css";

/** The banner hides itself this long after it is shown. */
export const ERROR_SHOWN_MS = 4000;

/**
 * An error being shown, or with `notice` a plain notice (no "Ошибка!" over it); a new object for
 * every showing restarts the banner's time.
 */
export type ShownError = { text: string; notice?: boolean };

type Props = {
  /** Marks the screen for tests (data-screen). */
  screen: string;
  /** Extra data attributes of the screen's root. */
  data?: Record<`data-${string}`, string>;
  /** The screen's box: size, padding and background. */
  box: CSSProperties;
  /** The box takes the free height of the window instead of its own. */
  fill?: boolean;
  forgot?: boolean;
  links?: boolean;
  error: ShownError | null;
  onErrorDismiss: () => void;
  children: ReactNode;
};

function TextLink({ label, open }: { label: string; open: () => Promise<void> }) {
  return (
    <Button variant="bare" className="auth-frame__link" onClick={() => void open().catch(reportFailure(`Opening "${label}"`))}>
      <img src={chainLinkUrl} width={12} height={12} alt="" draggable={false} />
      {label}
    </Button>
  );
}

/** The frame of the sign-in and account screens: logo with the error banner, the screen's box, links. */
export function AuthFrame({ screen, data, box, fill = false, forgot = false, links = false, error, onErrorDismiss, children }: Props) {
  // Leaving the screen, or a newer error, cancels the timer.
  useEffect(() => {
    if (!error) return undefined;
    const timer = setTimeout(onErrorDismiss, ERROR_SHOWN_MS);
    return () => clearTimeout(timer);
  }, [error, onErrorDismiss]);

  return (
    <div className={fill ? "auth-frame auth-frame--fill" : "auth-frame"} data-screen={screen} {...data}>
      <div className="auth-frame__column">
        <div className="auth-frame__head">
          <Logo />
          {error && (
            <div className="auth-frame__error">
              <ErrorBanner message={error.text} notice={error.notice === true} />
            </div>
          )}
        </div>
        <div className="auth-frame__box" style={box}>
          {children}
        </div>
        {forgot && (
          <div className="auth-frame__links">
            <TextLink label="Забыл пароль?" open={openForgot} />
            <span>|</span>
            <TextLink label="Зарегистрироваться" open={openReg} />
          </div>
        )}
        {links && <LinkButtons />}
      </div>
    </div>
  );
}
