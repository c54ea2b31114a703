import { useCallback } from "react";
import { useNavigate } from "react-router";
import { paths, type LoginNavState } from "./paths";

/** Moves to the sign-in screen; every such move says whether it may sign in by itself. */
export function useGoToLogin(): (bootstrap: boolean) => void {
  const navigate = useNavigate();
  return useCallback(
    (bootstrap: boolean) => {
      const state: LoginNavState = { bootstrap };
      void navigate(paths.login, { state });
    },
    [navigate],
  );
}
