import type { ProgressTexts } from "./progressTexts";
import "./ProgressColumn.css";

type Props = { texts: ProgressTexts };

/** Beside the play button: remaining time, speed and percent over a bar with the amount in its filled part. */
export function ProgressColumn({ texts }: Props) {
  const share = Math.min(Math.max(texts.bar, 0), 100);
  return (
    <div className="progress-column" data-progress="">
      <div className="progress-column__row">
        <span data-progress-remaining="">{texts.remaining}</span>
        <span className="progress-column__right">
          <span data-progress-speed="">{texts.speed}</span>
          <span data-progress-percent="">{texts.percent}</span>
        </span>
      </div>
      <div className="progress-column__bar" data-progress-bar="" data-value={share}>
        <div className="progress-column__fill" style={{ width: `${share}%` }}>
          <span className="progress-column__amount" data-progress-amount="">
            {texts.amount}
          </span>
        </div>
      </div>
    </div>
  );
}
