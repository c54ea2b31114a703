import { Suspense, useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { LastPage, PlayerProfile } from "../../native";
import { useLauncherRuntime } from "../../app/launcherRuntime";
import { lazyPart } from "../../app/lazyPart";
import { useRouteMoves } from "../../app/useRouteMoves";
import { guardView } from "../../flows/screenFlow";
import { useScreenFlow } from "../../flows/useScreenFlow";
import { reportFailure } from "../../lib/reportFailure";
import { stores } from "../../stores/storedValues";
import { LinkButtons } from "../../widgets/LinkButtons";
import { Logo } from "../../widgets/Logo";
import { AvatarIcon, BooksIcon, ChevronIcon, MonogramIcon, NewspaperIcon } from "../../widgets/icons";
import { enterLauncher, launcherDeps, leaveForAccountSwitch, signOut, type AccountMoveView } from "./launcherFlows";
import { LibraryPage } from "./library/LibraryPage";
import { MainPage } from "./main/MainPage";
import { NavItem } from "./NavItem";
import { ProfileMenu } from "./ProfileMenu";
import "./LauncherScreen.css";

/** The settings page's script, fetched when the page is first opened. */
export const settingsPart = lazyPart(() => import("./settings/SettingsPage").then((m) => m.SettingsPage));
const SettingsPage = settingsPart.Component;

/** The page shown; "settings" is never stored, it opens for one build from the main page. */
type Shown = { page: LastPage } | { page: "settings"; buildId: string };

const navIcon = { width: 21, height: 17.5 } as const;

/** Route "/launcher": sidebar with navigation and the player's menu, and one page beside it. */
export function LauncherScreen() {
  const moves = useRouteMoves();
  const { plays } = useLauncherRuntime();
  const [shown, setShown] = useState<Shown | null>(null);
  const [profile, setProfile] = useState<PlayerProfile | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const [leaving, setLeaving] = useState(false);
  const profileItem = useRef<HTMLButtonElement>(null);

  const start = useScreenFlow("Launcher screen", (signal) =>
    enterLauncher(
      launcherDeps,
      guardView({ showProfile: setProfile, showPage: (page: LastPage) => setShown({ page }) }, signal),
    ),
  );

  const accountMoves = useMemo<AccountMoveView>(
    () => ({ goToChange: () => moves.toChange(), goToLogin: (bootstrap) => moves.toLogin(bootstrap) }),
    [moves],
  );

  const choose = (page: LastPage) => {
    setShown({ page });
    stores.write("last_page", page).catch(reportFailure("Storing last_page"));
  };
  const showMain = useCallback(() => setShown({ page: "main" }), []);
  const openSettings = useCallback((buildId: string) => setShown({ page: "settings", buildId }), []);
  const closeMenu = useCallback(() => setMenuOpen(false), []);

  // One account move at a time; the profile item stays inert until the screen is left.
  const leave = (move: (signal: AbortSignal) => Promise<void>) => {
    setMenuOpen(false);
    setLeaving(true);
    start(move);
  };

  const libAccess = profile?.lib_access === true;
  const page = shown?.page;
  const pageBox = useRef<HTMLDivElement>(null);
  const pageKey = shown?.page === "settings" ? `settings:${shown.buildId}` : (page ?? "");
  // A page opened by a control of the page before ("Настройки", a library card) takes the
  // keyboard, whose control is gone; a sidebar item keeps it. The first page is the screen's,
  // which the window frame gives the keyboard.
  // Before any layer of the new page makes the page inert (and so unable to take the keyboard).
  const pageBefore = useRef("");
  useLayoutEffect(() => {
    const focused = document.activeElement;
    const lost = !focused || focused === document.body || !focused.isConnected;
    if (pageBefore.current !== "" && lost) pageBox.current?.focus({ preventScroll: true });
    pageBefore.current = pageKey;
  }, [pageKey]);

  return (
    <div className="launcher" data-screen="launcher" data-page-shown={page ?? ""}>
      <aside className="launcher__sidebar">
        <Logo />
        <nav className="launcher__nav">
          <NavItem
            name="main"
            icon={<MonogramIcon {...navIcon} />}
            label="Главная"
            active={page === "main"}
            onClick={() => choose("main")}
          />
          <NavItem
            name="lib"
            icon={<BooksIcon {...navIcon} />}
            label="Библиотека"
            active={page === "lib"}
            disabled={!libAccess}
            onClick={() => choose("lib")}
          />
          <NavItem name="news" icon={<NewspaperIcon {...navIcon} />} label="Новости (В разработке)" disabled />
          <NavItem
            name="profile"
            buttonRef={profileItem}
            icon={<AvatarIcon {...navIcon} />}
            label={profile?.username ?? ""}
            expanded={menuOpen}
            disabled={leaving}
            onClick={() => setMenuOpen((open) => !open)}
            trailing={<ChevronIcon width={14} height={14} className="nav-item__chevron" />}
          />
        </nav>
        <LinkButtons className="launcher__links" />
      </aside>
      <section className="launcher__content">
        <div className="launcher__page" ref={pageBox} tabIndex={-1}>
          {shown?.page === "main" && <MainPage onOpenSettings={openSettings} />}
          {shown?.page === "lib" && <LibraryPage onChosen={showMain} />}
          {shown?.page === "settings" && (
            <Suspense fallback={null}>
              <SettingsPage key={shown.buildId} buildId={shown.buildId} />
            </Suspense>
          )}
        </div>
      </section>
      {menuOpen && (
        <ProfileMenu
          username={profile?.username ?? ""}
          trigger={profileItem}
          onClose={closeMenu}
          onSwitchAccount={() => leave(() => leaveForAccountSwitch(launcherDeps, accountMoves, plays))}
          onSignOut={() => leave((signal) => signOut(launcherDeps, guardView(accountMoves, signal), profile, plays))}
        />
      )}
    </div>
  );
}
