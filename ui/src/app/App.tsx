import { AppRoutes } from "./AppRoutes";
import { Router } from "./router";

export function App() {
  return (
    <Router>
      <AppRoutes />
    </Router>
  );
}
