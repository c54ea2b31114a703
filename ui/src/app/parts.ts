import { lazyPart } from "./lazyPart";

/**
 * The screens that the start screen leads to, each in a script of its own: the first paint parses
 * the start screen only. Once that has been painted, `preloadLaterParts` fetches them, so moving
 * there never waits. Parts shown inside a screen are declared beside the screen that shows them
 * (the settings page in LauncherScreen, the game console in GameConsoleLayer), so that no module
 * this registry loads imports it back.
 */
export const signInPart = lazyPart(() => import("../screens/signin/SignInScreen").then((m) => m.SignInScreen));
export const accountSwitchPart = lazyPart(() =>
  import("../screens/change/AccountSwitchScreen").then((m) => m.AccountSwitchScreen),
);
export const launcherPart = lazyPart(() => import("../screens/launcher/LauncherScreen").then((m) => m.LauncherScreen));

/** The screens after the start screen, fetched once it has been painted. */
export function preloadLaterParts(): Promise<void> {
  return Promise.all([signInPart.preload(), accountSwitchPart.preload(), launcherPart.preload()]).then(() => undefined);
}
