; Murello's Windows installer. For the current user only, no administrator rights: the program goes to
; %LOCALAPPDATA%\Programs\Murello, with a Start menu entry, an entry in "Add or remove programs"
; (HKCU) and an uninstaller.
;
; CMake builds it (target murello_windows_packages) and defines VERSION (1.4), VERSION_DECIMALS
; (1.400, as the program's About box and version resource show it), VERSION_MAJOR, VERSION_MINOR,
; STAGE (the folder with Murello.exe, Gravlet.dll, README.txt and Licences.txt) and OUTFILE.
;
; Silent runs: "setup.exe /S [/D=folder]" installs; "Uninstall.exe /S" removes the program and keeps
; the settings, "Uninstall.exe /S /REMOVESETTINGS" removes them too. /KEEPSETTINGS and
; /REMOVESETTINGS also spare an interactive uninstall the question.

Unicode true
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh
!include MUI2.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Murello"
!define SETTINGS_KEY "Software\Murello"
; The program's profile: its application name is its file name without extension.
!define STORE_KEY "Software\Murello\Murello\Store"
!define DESKTOP_KEY "Control Panel\desktop"
; The program's frame window: its title and its class (another program's window may share the title).
!define FRAME_CLASS "MurelloFrame"
!define FRAME_TITLE "Hide"
!define ENDSESSION_LOGOFF 0x80000000
!define SYNCHRONIZE 0x00100000
!define WAIT_OBJECT_0 0
!define SPI_SETDESKWALLPAPER 20
!define SPIF_UPDATEINIFILE_SENDCHANGE 3

Name "Murello"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Murello"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Murello ${VERSION_DECIMALS}"

!define MUI_FINISHPAGE_RUN "$INSTDIR\Murello.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Murello now"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION_MAJOR}.${VERSION_MINOR}.0.0"
VIFileVersion "${VERSION_MAJOR}.${VERSION_MINOR}.0.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Murello"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION_DECIMALS}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION_DECIMALS}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Murello ${VERSION_DECIMALS} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "The Murello developers"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "The Murello developers"

; Ends a running Murello the way the end of a session does (WM_QUERYENDSESSION, then WM_ENDSESSION):
; it ends without asking and keeps the backup of the user's wallpaper. WM_CLOSE would only hide its
; (already hidden) window. Its files can be replaced or deleted only once the process is gone, so this
; waits for the process itself; when it does not end, the user may retry or give up (the run is then
; aborted and reports failure).
!macro END_RUNNING_MURELLO PREFIX
Function ${PREFIX}EndRunningMurello
  Push $0
  Push $1
  Push $2
  Push $3
  ${Do}
    FindWindow $0 "${FRAME_CLASS}" "${FRAME_TITLE}"
    ${If} $0 = 0
      ${Break}
    ${EndIf}
    StrCpy $1 0
    System::Call "user32::GetWindowThreadProcessId(p r0, *i .r1) i"
    System::Call "kernel32::OpenProcess(i ${SYNCHRONIZE}, i 0, i r1) p .r2"
    SendMessage $0 ${WM_QUERYENDSESSION} 0 ${ENDSESSION_LOGOFF} $3 /TIMEOUT=5000
    SendMessage $0 ${WM_ENDSESSION} 1 ${ENDSESSION_LOGOFF} $3 /TIMEOUT=5000
    ${If} $2 <> 0
      System::Call "kernel32::WaitForSingleObject(p r2, i 15000) i .r3"
      System::Call "kernel32::CloseHandle(p r2)"
    ${Else}
      ; No handle on the process: wait for its window to go instead.
      StrCpy $3 1
      StrCpy $1 0
      ${DoWhile} $1 < 150
        IsWindow $0 still_there
        StrCpy $3 ${WAIT_OBJECT_0}
        ${Break}
        still_there:
        Sleep 100
        IntOp $1 $1 + 1
      ${Loop}
    ${EndIf}
    ${If} $3 <> ${WAIT_OBJECT_0}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "Murello is still running. End it with $\"Exit$\" in its tray menu, then choose Retry." \
        /SD IDCANCEL IDRETRY retry
      SetErrorLevel 2
      Abort "Murello is still running."
      retry:
    ${EndIf}
  ${Loop}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro END_RUNNING_MURELLO ""
!insertmacro END_RUNNING_MURELLO "un."

Section "Murello"
  SetShellVarContext current
  Call EndRunningMurello
  SetOutPath "$INSTDIR"
  File "${STAGE}\Murello.exe"
  File "${STAGE}\Gravlet.dll"
  File "${STAGE}\README.txt"
  File "${STAGE}\Licences.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Murello.lnk" "$INSTDIR\Murello.exe" "" "$INSTDIR\Murello.exe" 0 \
    SW_SHOWNORMAL "" "Changes the desktop wallpaper from a folder of pictures"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Murello"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION_DECIMALS}"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "VersionMajor" ${VERSION_MAJOR}
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "VersionMinor" ${VERSION_MINOR}
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Murello developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "https://murello.example.org/"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Murello.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Whether the desktop names a file in the program's own folder (%LOCALAPPDATA%\Murello: the bitmaps of
; the Wallpaper folder, and beside it the combined bitmap of several monitors). Pushes 1 or 0.
Function un.DesktopShowsOurs
  Push $0
  Push $1
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "Wallpaper"
  StrLen $1 "$LOCALAPPDATA\Murello\"
  StrCpy $0 $0 $1
  ${If} $0 == "$LOCALAPPDATA\Murello\"
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; With the settings goes the backup of the user's own wallpaper. When the picture on show is still
; Murello's bitmap (which goes too) and a backup is held ("NeedStore" 0), the user's wallpaper is put
; back first, as "Exit" with Yes would; otherwise the desktop keeps what it shows.
Function un.GiveBackWallpaper
  Push $0
  Push $1
  Push $2
  Call un.DesktopShowsOurs
  Pop $0
  ClearErrors
  ReadRegDWORD $2 HKCU "${STORE_KEY}" "NeedStore"
  ${If} $0 = 1
  ${AndIfNot} ${Errors}
  ${AndIf} $2 = 0
    ReadRegStr $0 HKCU "${STORE_KEY}" "Wallpaper"
    WriteRegStr HKCU "${DESKTOP_KEY}" "Wallpaper" $0
    ClearErrors
    ReadRegDWORD $1 HKCU "${STORE_KEY}" "WallpaperStyle"
    ${If} ${Errors}
      StrCpy $1 0
    ${EndIf}
    WriteRegStr HKCU "${DESKTOP_KEY}" "WallpaperStyle" $1
    ClearErrors
    ReadRegStr $1 HKCU "${STORE_KEY}" "TileWallpaper"
    ${If} ${Errors}
      StrCpy $1 0
    ${EndIf}
    WriteRegStr HKCU "${DESKTOP_KEY}" "TileWallpaper" $1
    System::Call "user32::SystemParametersInfoW(i ${SPI_SETDESKWALLPAPER}, i 0, w r0, i ${SPIF_UPDATEINIFILE_SENDCHANGE}) i"
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Deletes a file of the program's; one that is there and cannot be deleted is noted in $R3.
!macro UN_DELETE FILE
  ClearErrors
  Delete "${FILE}"
  ${If} ${Errors}
    StrCpy $R3 "$R3$\n${FILE}"
  ${EndIf}
!macroend

Section "Uninstall"
  SetShellVarContext current
  Call un.EndRunningMurello

  ; Keep the settings? A switch decides; otherwise the user (silent: keep them).
  ${GetParameters} $R0
  StrCpy $R1 ""
  ClearErrors
  ${GetOptions} $R0 "/REMOVESETTINGS" $R2
  ${IfNot} ${Errors}
    StrCpy $R1 remove
  ${Else}
    ClearErrors
    ${GetOptions} $R0 "/KEEPSETTINGS" $R2
    ${If} ${Errors}
      MessageBox MB_YESNO|MB_ICONQUESTION \
        "Keep your Murello settings?$\n$\nThey hold the picture folder, the interval and the backup of your own wallpaper. Yes keeps them for a later install; No removes them." \
        /SD IDYES IDYES keep
      StrCpy $R1 remove
      keep:
    ${EndIf}
  ${EndIf}

  StrCpy $R3 ""
  !insertmacro UN_DELETE "$INSTDIR\Murello.exe"
  !insertmacro UN_DELETE "$INSTDIR\Gravlet.dll"
  !insertmacro UN_DELETE "$INSTDIR\README.txt"
  !insertmacro UN_DELETE "$INSTDIR\Licences.txt"
  !insertmacro UN_DELETE "$SMPROGRAMS\Murello.lnk"
  ; The program's own start at logon ("Auto run program").
  !insertmacro UN_DELETE "$SMSTARTUP\Murello.lnk"
  ; The desktop menu's "Next desktop background" ("Next picture on the desktop's menu").
  DeleteRegKey HKCU "Software\Classes\DesktopBackground\Shell\Murello.Next"
  ; Files left: the uninstaller and its entry stay, so that it can be run again, and so do the settings
  ; and the backup; the run reports failure.
  ${If} $R3 == ""
    !insertmacro UN_DELETE "$INSTDIR\Uninstall.exe"
  ${EndIf}
  ; Only when empty: files the user put there stay.
  RMDir "$INSTDIR"
  ${If} $R3 != ""
    DetailPrint "Could not remove:$R3"
    MessageBox MB_OK|MB_ICONEXCLAMATION "Some of Murello's files could not be removed:$R3$\n$\nClose what uses them and run the uninstall again." /SD IDOK
    SetErrorLevel 2
    Abort "Some of Murello's files could not be removed."
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  ${If} $R1 == remove
    Call un.GiveBackWallpaper
    DeleteRegKey HKCU "${SETTINGS_KEY}"
    ; The program's folder (bitmaps, the combined one, its lists) stays while the desktop still names a
    ; file in it.
    Call un.DesktopShowsOurs
    Pop $0
    ${If} $0 = 0
      RMDir /r "$LOCALAPPDATA\Murello"
    ${EndIf}
  ${EndIf}
SectionEnd
