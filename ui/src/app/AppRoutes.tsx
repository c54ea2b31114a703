import { Navigate, Outlet, Route, Routes, useLocation } from "react-router";
import { WindowFrame } from "../frame/WindowFrame";
import { StartScreen } from "../screens/start/StartScreen";
import { SignInScreen } from "../screens/signin/SignInScreen";
import { AccountSwitchScreen } from "../screens/change/AccountSwitchScreen";
import { LauncherScreen } from "../screens/launcher/LauncherScreen";
import { LauncherRuntimeProvider } from "./launcherRuntime";
import { paths } from "./paths";

function FramedLayout() {
  const { pathname } = useLocation();
  return (
    <WindowFrame screenKey={pathname}>
      <Outlet />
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
