; The Pontar installer: Pontar goes into Dentora's program folder (it reads
; dentora.ini there and keeps pontar.ini beside itself). Made by scripts/build-windows:
;   makensis -DVERSION=1.1 -DDIST=<dist\Pontar> -DFILELIST=<uninstall list> -DOUTFILE=<exe>
; Silent install for administrators: Pontar-Setup-<version>.exe /S /D=C:\Dentora
; A 64-bit installer for the 64-bit program (and for a Wine without 32-bit support).
Target amd64-unicode
!include "MUI2.nsh"
!include "LogicLib.nsh"

Name "MERIDON Pontar Ellenőrző ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "C:\Dentora"
; Start-menu entry for every user, uninstall entry in HKLM.
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\MERIDON Pontar"

!define MUI_DIRECTORYPAGE_TEXT_TOP "Válassza ki a Dentora program mappáját (ahol a dentora.ini van). A Pontar onnan olvassa a Dentora adatbázisának helyét."
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckDentoraFolder
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Hungarian"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_HUNGARIAN} "ProductName" "MERIDON Pontar Ellenőrző"
VIAddVersionKey /LANG=${LANG_HUNGARIAN} "CompanyName" "MERIDON Informatika Kft."
VIAddVersionKey /LANG=${LANG_HUNGARIAN} "FileDescription" "A Pontar telepítője"
VIAddVersionKey /LANG=${LANG_HUNGARIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_HUNGARIAN} "LegalCopyright" "MERIDON Informatika Kft."

; Pontar starts only beside dentora.ini: a folder without it is allowed (Dentora
; may come later) but never silently.
Function CheckDentoraFolder
  ${IfNot} ${FileExists} "$INSTDIR\dentora.ini"
    MessageBox MB_YESNO|MB_ICONEXCLAMATION "A kiválasztott mappában nincs dentora.ini:$\r$\n$INSTDIR$\r$\n$\r$\nA Pontar csak a Dentora program mappájából indítható. Mégis ide telepíti?" /SD IDYES IDYES +2
    Abort
  ${EndIf}
FunctionEnd

Section "Pontar"
  SetShellVarContext all
  ${IfNot} ${FileExists} "$INSTDIR\dentora.ini"
    DetailPrint "Figyelem: a(z) $INSTDIR mappában nincs dentora.ini; a Pontar csak a Dentora program mappájából indítható."
  ${EndIf}
  SetOutPath "$INSTDIR"
  File /r "${DIST}\*.*"
  WriteUninstaller "$INSTDIR\Pontar-eltavolitas.exe"
  CreateDirectory "$SMPROGRAMS\MERIDON Pontar"
  CreateShortcut "$SMPROGRAMS\MERIDON Pontar\Pontar.lnk" "$INSTDIR\pontar.exe" "" "$INSTDIR\pontar.exe" 0
  CreateShortcut "$SMPROGRAMS\MERIDON Pontar\Pontar dokumentáció.lnk" "$INSTDIR\Pontar.pdf"
  CreateShortcut "$SMPROGRAMS\MERIDON Pontar\Pontar eltávolítása.lnk" "$INSTDIR\Pontar-eltavolitas.exe"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayName" "MERIDON Pontar Ellenőrző"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTKEY}" "Publisher" "MERIDON Informatika Kft."
  WriteRegStr HKLM "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTKEY}" "UninstallString" '"$INSTDIR\Pontar-eltavolitas.exe"'
  WriteRegStr HKLM "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\Pontar-eltavolitas.exe" /S'
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoRepair" 1
SectionEnd

; Removes the files it installed by name, so pontar.ini, pontar-admin.ini and
; Dentora's own files in the folder stay whatever else is there.
Section "Uninstall"
  SetShellVarContext all
!include "${FILELIST}"
  Delete "$INSTDIR\Pontar-eltavolitas.exe"
  Delete "$SMPROGRAMS\MERIDON Pontar\Pontar.lnk"
  Delete "$SMPROGRAMS\MERIDON Pontar\Pontar dokumentáció.lnk"
  Delete "$SMPROGRAMS\MERIDON Pontar\Pontar eltávolítása.lnk"
  RMDir "$SMPROGRAMS\MERIDON Pontar"
  DeleteRegKey HKLM "${UNINSTKEY}"
  ; Only when it is empty: Dentora's folder is not Pontar's to remove.
  RMDir "$INSTDIR"
SectionEnd
