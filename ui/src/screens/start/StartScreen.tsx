import { useState } from "react";
import { useRouteMoves } from "../../app/useRouteMoves";
import { guardView } from "../../flows/screenFlow";
import { useScreenFlow } from "../../flows/useScreenFlow";
import { ErrorBanner } from "../../widgets/ErrorBanner";
import { Logo } from "../../widgets/Logo";
import { runStartSequence } from "./startSequence";
import { startTexts } from "./texts";
import "./StartScreen.css";

type Phase = { kind: "status"; text: string } | { kind: "failed" };

/** Route "/": connection check and launcher update before sign-in. */
export function StartScreen() {
  const [phase, setPhase] = useState<Phase>({ kind: "status", text: startTexts.checkingConnection });
  const moves = useRouteMoves();

  // Runs once per entry; leaving the screen stops it between steps.
  useScreenFlow("The start sequence", (signal) =>
    runStartSequence(
      guardView(
        {
          showStatus: (text: string) => setPhase({ kind: "status", text }),
          showFailure: () => setPhase({ kind: "failed" }),
          goToLogin: () => moves.toLogin(true),
        },
        signal,
      ),
      signal,
    ),
  );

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
