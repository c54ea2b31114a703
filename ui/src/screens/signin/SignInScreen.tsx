import { useCallback, useMemo, useRef, useState } from "react";
import { usePlace } from "../../app/router";
import { readLoginNavState } from "../../app/paths";
import { useRouteMoves } from "../../app/useRouteMoves";
import { reportFailure } from "../../lib/reportFailure";
import { guardView } from "../../flows/screenFlow";
import { useScreenFlow } from "../../flows/useScreenFlow";
import { stores } from "../../stores/storedValues";
import { Button } from "../../widgets/Button";
import { BusyOverlay } from "../../widgets/BusyOverlay";
import { Checkbox } from "../../widgets/Checkbox";
import { PasswordField } from "../../widgets/PasswordField";
import { AuthFrame, type ShownError } from "../auth/AuthFrame";
import { authDeps, enterSignIn, signIn, type SignInEntryView } from "./signInFlows";
import "./SignInScreen.css";

/** Both fields need at least this many characters before "Войти" is enabled. */
export const MIN_FIELD_LENGTH = 4;

const box = { width: 400, height: 431, padding: 40, background: "transparent" } as const;

/**
 * The login field takes the keyboard when the screen is drawn (the same function each render, so
 * it runs once, before the frame's own focus effect sees the screen).
 */
function focusOnArrival(field: HTMLInputElement | null) {
  field?.focus();
}

/** Route "/login": sign-in with login and password, or the automatic resume of the current account. */
export function SignInScreen() {
  const { bootstrap } = readLoginNavState(usePlace().state);
  const moves = useRouteMoves();
  const [login, setLogin] = useState("");
  const [password, setPassword] = useState("");
  const [keepPassword, setKeepPassword] = useState(false);
  const [autoLogin, setAutoLogin] = useState(false);
  const [busy, setBusy] = useState(false);
  const [formFilled, setFormFilled] = useState(false);
  const [error, setError] = useState<ShownError | null>(null);
  const dismissError = useCallback(() => setError(null), []);
  // What the player changed before the entry flow's store reads came back stays as the player left
  // it: a fast typist's login, or a box just ticked, is never overwritten by the stored value.
  const touched = useRef({ login: false, password: false, keepPassword: false, autoLogin: false });

  const view = useMemo<SignInEntryView>(
    () => ({
      setBusy,
      showError: (text) => setError({ text }),
      showNotice: (text) => setError({ text, notice: true }),
      hideError: () => setError(null),
      clearPassword: () => setPassword(""),
      goToLauncher: () => moves.toLauncher(),
      setChecks: (keep, auto) => {
        if (!touched.current.keepPassword) setKeepPassword(keep);
        if (!touched.current.autoLogin) setAutoLogin(auto);
      },
      setLogin: (text) => {
        if (!touched.current.login) setLogin(text);
      },
      setPassword: (text) => {
        if (!touched.current.password) setPassword(text);
      },
      formFilled: () => setFormFilled(true),
    }),
    [moves],
  );

  const start = useScreenFlow("Sign-in", (signal) => enterSignIn(authDeps, guardView(view, signal), signal, bootstrap));

  const canSubmit = login.length >= MIN_FIELD_LENGTH && password.length >= MIN_FIELD_LENGTH && !busy;
  // Only "Войти" signs in (Space or Enter on it from the keyboard); no key in the fields does.
  const submit = () => {
    if (!canSubmit) return;
    // The flow sets the busy flag before its first await, which disables the button.
    start((signal) => signIn(authDeps, guardView(view, signal), signal, login, password, keepPassword));
  };

  const onKeepPassword = (checked: boolean) => {
    touched.current.keepPassword = true;
    setKeepPassword(checked);
    stores.write("keep_password", checked).catch(reportFailure("Storing keep_password"));
  };
  const onAutoLogin = (checked: boolean) => {
    touched.current.autoLogin = true;
    setAutoLogin(checked);
    stores.write("auto_login", checked).catch(reportFailure("Storing auto_login"));
  };

  return (
    <AuthFrame
      screen="login"
      // data-filled tells a driving test when the stored values are on the form.
      data={{ "data-bootstrap": String(bootstrap), "data-filled": String(formFilled) }}
      box={box}
      forgot
      links
      error={error}
      onErrorDismiss={dismissError}
    >
      <div className="sign-in">
        <label className="sign-in__label" htmlFor="sign-in-login">
          Логин:
        </label>
        <input
          id="sign-in-login"
          className="sign-in__field"
          value={login}
          autoComplete="username"
          ref={focusOnArrival}
          onChange={(event) => {
            touched.current.login = true;
            setLogin(event.target.value);
          }}
        />
        <label className="sign-in__label" htmlFor="sign-in-password">
          Пароль:
        </label>
        <PasswordField
          id="sign-in-password"
          className="sign-in__field"
          value={password}
          onChange={(text) => {
            touched.current.password = true;
            setPassword(text);
          }}
        />
        <div className="sign-in__checks">
          <Checkbox className="sign-in__check" checked={keepPassword} onChange={onKeepPassword} label="Запомнить пароль" />
          <Checkbox className="sign-in__check" checked={autoLogin} onChange={onAutoLogin} label="Автоматическое подключение" />
        </div>
        <Button variant="primary" className="sign-in__submit" disabled={!canSubmit} onClick={submit}>
          Войти
        </Button>
      </div>
      <BusyOverlay open={busy} />
    </AuthFrame>
  );
}
