import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useGoToLogin } from "../../app/useGoToLogin";
import { reportFailure } from "../../lib/reportFailure";
import { ErrorBanner } from "../../widgets/ErrorBanner";
import { Logo } from "../../widgets/Logo";
import { runStartSequence } from "./startSequence";
import { startTexts } from "./texts";
import "./StartScreen.css";

type Phase = { kind: "status"; text: string } | { kind: "failed" };

/** Route "/": connection check and launcher update before sign-in. */
export function StartScreen() {
  const [phase, setPhase] = useState<Phase>({ kind: "status", text: startTexts.checkingConnection });
  const goToLogin = useGoToLogin();
  const goToLoginRef = useRef(goToLogin);
  useLayoutEffect(() => {
    goToLoginRef.current = goToLogin;
  });

  // Runs once per entry; leaving the screen stops it between steps.
  useEffect(() => {
    const controller = new AbortController();
    runStartSequence(
      {
        showStatus: (text) => setPhase({ kind: "status", text }),
        showFailure: () => setPhase({ kind: "failed" }),
        goToLogin: () => goToLoginRef.current(true),
      },
      controller.signal,
    ).catch(reportFailure("The start sequence"));
    return () => controller.abort();
  }, []);

  return (
    <div className="start-screen" data-screen="start">
      <Logo className="start-screen__logo" />
      {phase.kind === "failed" ? (
        <ErrorBanner className="start-screen__error" message={startTexts.serverError} />
      ) : (
        <p className="start-screen__status">{phase.text}</p>
      )}
    </div>
  );
}
