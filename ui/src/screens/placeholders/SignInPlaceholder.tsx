import { useLocation } from "react-router";
import { readLoginNavState } from "../../app/paths";
import { PlaceholderScreen } from "./PlaceholderScreen";

/** The sign-in route until its screen exists; shows the navigation state it was reached with. */
export function SignInPlaceholder() {
  const { bootstrap } = readLoginNavState(useLocation().state);
  return <PlaceholderScreen name="login" data={{ "data-bootstrap": String(bootstrap) }} />;
}
