; The Windows installer of the launcher (NSIS 3, 64-bit Unicode). cmake/WindowsInstaller.cmake runs
; makensis with these defines:
;   VERSION    MAJOR.MINOR.PATCH (cmake/Version.cmake)
;   PUBLISHER  the publisher's name
;   FILES      folder holding QuillstoneLauncher.exe and launcher-invoke.exe, as shipped (stripped, signed)
;   OUTFILE    the installer to write
;   ICON       optional: the launcher's icon (.ico) for the installer and the uninstaller
;   SIGN       optional: a command that signs the file named by its last argument in place; the
;              uninstaller makensis writes and the installer itself are signed with it
;
; Per machine, always in Program Files: the launcher asks for administrator rights, and an elevated
; program must not live in a folder an unelevated process can write (any program could replace it or
; race its self-update there). So there is no folder page, and another folder named with /D is
; refused: this build of NSIS has no plugin to set a folder's rights. The player's own data (the
; store with accounts and settings, the web view's folder) stays unless the player ticks its removal
; in the uninstaller; a silent uninstall keeps it.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include x64.nsh

!define PRODUCT "Quillstone Launcher"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QuillstoneLauncher"
; The documented presence check of the WebView2 runtime: its version "pv" under the machine key (the
; 32-bit view) or the user's key; installed when either is neither empty nor 0.0.0.0.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_DOWNLOAD_PAGE "https://developer.microsoft.com/microsoft-edge/webview2/"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!ifdef SIGN
  !finalize '${SIGN} "%1"'
  !uninstfinalize '${SIGN} "%1"'
!endif

!define MUI_ABORTWARNING
!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_FINISHPAGE_RUN "$INSTDIR\QuillstoneLauncher.exe"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Russian"

Function .onInit
  SetShellVarContext all
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "Лаунчеру нужна 64-разрядная Windows." /SD IDOK
    Abort
  ${EndIf}
  ${If} $INSTDIR != "$PROGRAMFILES64\${PRODUCT}"
    MessageBox MB_OK|MB_ICONSTOP "Лаунчер устанавливается только в папку $PROGRAMFILES64\${PRODUCT}: в другой папке его могла бы подменить любая программа." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Function un.onInit
  ; Without it the uninstaller would look for the shortcut in the user's own Start menu.
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "-Program"
  SetOutPath "$INSTDIR"
  File "${FILES}\QuillstoneLauncher.exe"
  File "${FILES}\launcher-invoke.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\QuillstoneLauncher.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\QuillstoneLauncher.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Nothing is downloaded: when the runtime is missing, the player may open Microsoft's page (through
; the desktop's own shell, so the browser does not run with the installer's rights). A silent
; install answers no by itself. The launcher checks again at every start, for the player who runs it.
Section "-WebView2 runtime"
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    MessageBox MB_YESNO|MB_ICONINFORMATION "Для работы лаунчера нужна среда Microsoft Edge WebView2 Runtime, а на этом компьютере её нет.$\r$\n$\r$\nОткрыть страницу Microsoft, где её можно скачать?" /SD IDNO IDNO webview2_done
    Exec '"$WINDIR\explorer.exe" "${WEBVIEW2_DOWNLOAD_PAGE}"'
    webview2_done:
  ${EndIf}
SectionEnd

Section "un.Лаунчер"
  SectionIn RO
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\QuillstoneLauncher.exe"
  Delete "$INSTDIR\launcher-invoke.exe"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: nothing the uninstaller does not know is removed.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

; Unticked by default, so the accounts and settings survive an uninstall (and a silent one always).
; They belong to the user who runs the uninstaller; the games in the launcher's folder stay.
Section /o "un.Мои учётные записи и настройки" UninstallPlayerData
  SetShellVarContext current
  Delete "$APPDATA\QuillstoneLauncher\source.json"
  Delete "$APPDATA\QuillstoneLauncher\source.json.tmp"
  RMDir "$APPDATA\QuillstoneLauncher"
  RMDir /r "$LOCALAPPDATA\QuillstoneLauncher\WebView2"
  Delete "$LOCALAPPDATA\QuillstoneLauncher\instance.lock"
  RMDir "$LOCALAPPDATA\QuillstoneLauncher"
  SetShellVarContext all
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${UninstallPlayerData} "Удалить сохранённые учётные записи, настройки лаунчера и данные встроенного браузера. Игры остаются в своих папках."
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END
