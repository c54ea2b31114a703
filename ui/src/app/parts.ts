import { lazyPart } from "./lazyPart";

/**
 * The parts of the page that the start screen does not show, each in a script of its own: the
 * first paint parses the start screen only. Once that has been painted, `preloadLaterParts` fetches
 * the screens the start sequence leads to, so moving there never waits; the settings page and the
 * game console come when first opened.
 */
export const signInPart = lazyPart(() => import("../screens/signin/SignInScreen").then((m) => m.SignInScreen));
export const accountSwitchPart = lazyPart(() =>
  import("../screens/change/AccountSwitchScreen").then((m) => m.AccountSwitchScreen),
);
export const launcherPart = lazyPart(() => import("../screens/launcher/LauncherScreen").then((m) => m.LauncherScreen));
export const settingsPart = lazyPart(() =>
  import("../screens/launcher/settings/SettingsPage").then((m) => m.SettingsPage),
);
export const gameConsolePart = lazyPart(() =>
  import("../screens/launcher/progress/GameConsole").then((m) => m.GameConsole),
);

/** The screens after the start screen, fetched once it has been painted. */
export function preloadLaterParts(): Promise<void> {
  return Promise.all([signInPart.preload(), accountSwitchPart.preload(), launcherPart.preload()]).then(() => undefined);
}

/** Every part (tests render screens at once, as a page that has fetched them). */
export function preloadAllParts(): Promise<void> {
  return Promise.all([preloadLaterParts(), settingsPart.preload(), gameConsolePart.preload()]).then(() => undefined);
}
