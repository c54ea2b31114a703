import type { ServerStatus } from "../../../native";
import { onlineShare } from "./servers";

type Props = { status: ServerStatus; reachable: boolean };

/** A 20 px circle filled from the bottom by the share of the player limit in use. */
export function OnlineCircle({ status, reachable }: Props) {
  const share = onlineShare(status);
  return (
    <span className={`online-circle${reachable ? "" : " online-circle--unreachable"}`} aria-hidden="true">
      <span className="online-circle__fill" style={{ height: `${share * 100}%` }} />
    </span>
  );
}
