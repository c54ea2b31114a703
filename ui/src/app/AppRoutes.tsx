import { Suspense } from "react";
import { Navigate, Outlet, Route, Routes, useLocation } from "react-router";
import { WindowFrame } from "../frame/WindowFrame";
import { StartScreen } from "../screens/start/StartScreen";
import { LauncherRuntimeProvider } from "./launcherRuntime";
import { accountSwitchPart, launcherPart, signInPart } from "./parts";
import { paths } from "./paths";

const SignInScreen = signInPart.Component;
const AccountSwitchScreen = accountSwitchPart.Component;
const LauncherScreen = launcherPart.Component;

function FramedLayout() {
  const { pathname } = useLocation();
  return (
    <WindowFrame screenKey={pathname}>
      {/* A screen not fetched yet shows the frame alone for the moment it takes. */}
      <Suspense fallback={null}>
        <Outlet />
      </Suspense>
    </WindowFrame>
  );
}

/** Every route is drawn inside the window frame; the launcher's runtime outlives every route. */
export function AppRoutes() {
  return (
    <LauncherRuntimeProvider>
      <Routes>
      <Route element={<FramedLayout />}>
        <Route path={paths.start} element={<StartScreen />} />
        <Route path={paths.login} element={<SignInScreen />} />
        <Route path={paths.change} element={<AccountSwitchScreen />} />
        <Route path={paths.launcher} element={<LauncherScreen />} />
        <Route path="*" element={<Navigate to={paths.start} replace />} />
      </Route>
      </Routes>
    </LauncherRuntimeProvider>
  );
}
