import { Suspense, type ComponentType } from "react";
import { WindowFrame } from "../frame/WindowFrame";
import { StartScreen } from "../screens/start/StartScreen";
import { LauncherRuntimeProvider } from "./launcherRuntime";
import { accountSwitchPart, launcherPart, signInPart } from "./parts";
import { paths } from "./paths";
import { Redirect, usePlace } from "./router";

const screens: Readonly<Record<string, ComponentType>> = {
  [paths.start]: StartScreen,
  [paths.login]: signInPart.Component,
  [paths.change]: accountSwitchPart.Component,
  [paths.launcher]: launcherPart.Component,
};

/** Every route is drawn inside the window frame; the launcher's runtime outlives every route. */
export function AppRoutes() {
  const { pathname } = usePlace();
  const Screen = Object.hasOwn(screens, pathname) ? screens[pathname] : undefined;
  return (
    <LauncherRuntimeProvider>
      <WindowFrame screenKey={pathname}>
        {/* A screen not fetched yet shows the frame alone for the moment it takes. */}
        <Suspense fallback={null}>{Screen ? <Screen /> : <Redirect to={paths.start} />}</Suspense>
      </WindowFrame>
    </LauncherRuntimeProvider>
  );
}
