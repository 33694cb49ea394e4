; L'installeur Windows d'Ondrise (makensis, appelé par scripts/paquets.sh windows avec VERSION,
; ARBRE : les fichiers à poser, SORTIE : l'installeur, TAILLE_KO).
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"

!define CLE_DESINSTALLATION "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ondrise"
!define PRESETS "$COMMONFILES64\VST3 Presets\Brimela\Ondrise"

Name "Ondrise ${VERSION}"
OutFile "${SORTIE}"
InstallDir "$PROGRAMFILES64\Ondrise"
BrandingText "Brimela"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1036 "ProductName" "Ondrise"
VIAddVersionKey /LANG=1036 "CompanyName" "Brimela"
VIAddVersionKey /LANG=1036 "FileDescription" "Installation d'Ondrise"
VIAddVersionKey /LANG=1036 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "LegalCopyright" "Brimela, GPL 3"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${ARBRE}\Licence.txt"
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\Ondrise.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Lancer l'application Ondrise"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

; Pour tous les utilisateurs : dossiers communs, registre de la machine en vue 64 bits.
Function .onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Function un.onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Section "Ondrise"
    SetOutPath "$INSTDIR"
    File "${ARBRE}\Ondrise.exe"
    File "${ARBRE}\ondrise-render.exe"
    File "${ARBRE}\Licence.txt"

    ; Le paquet VST3 entier, là où les hôtes le cherchent.
    SetOutPath "$COMMONFILES64\VST3\Ondrise.vst3"
    File /r "${ARBRE}\VST3\Ondrise.vst3\*"

    SetOutPath "${PRESETS}"
    File "${ARBRE}\VST3 Presets\Brimela\Ondrise\*.vstpreset"

    SetOutPath "$INSTDIR"
    CreateShortcut "$SMPROGRAMS\Ondrise.lnk" "$INSTDIR\Ondrise.exe" "" "$INSTDIR\Ondrise.exe" 0 SW_SHOWNORMAL "" "Effet de voix en temps réel"

    WriteUninstaller "$INSTDIR\Desinstaller.exe"
    WriteRegStr HKLM "${CLE_DESINSTALLATION}" "DisplayName" "Ondrise"
    WriteRegStr HKLM "${CLE_DESINSTALLATION}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${CLE_DESINSTALLATION}" "Publisher" "Brimela"
    WriteRegStr HKLM "${CLE_DESINSTALLATION}" "DisplayIcon" "$INSTDIR\Ondrise.exe"
    WriteRegStr HKLM "${CLE_DESINSTALLATION}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${CLE_DESINSTALLATION}" "UninstallString" '"$INSTDIR\Desinstaller.exe"'
    WriteRegStr HKLM "${CLE_DESINSTALLATION}" "QuietUninstallString" '"$INSTDIR\Desinstaller.exe" /S'
    WriteRegDWORD HKLM "${CLE_DESINSTALLATION}" "NoModify" 1
    WriteRegDWORD HKLM "${CLE_DESINSTALLATION}" "NoRepair" 1
    WriteRegDWORD HKLM "${CLE_DESINSTALLATION}" "EstimatedSize" ${TAILLE_KO}
SectionEnd

; Ce qui a été posé, fichier par fichier ; les dossiers partagés (VST3, VST3 Presets) ne partent
; que s'ils sont vides.
Section "Uninstall"
    Delete "$SMPROGRAMS\Ondrise.lnk"
    RMDir /r "$COMMONFILES64\VST3\Ondrise.vst3"
    RMDir "$COMMONFILES64\VST3"
    !include /CHARSET=UTF8 "${ARBRE}\..\presets.nsh"
    RMDir "${PRESETS}"
    RMDir "$COMMONFILES64\VST3 Presets\Brimela"
    RMDir "$COMMONFILES64\VST3 Presets"
    Delete "$INSTDIR\Ondrise.exe"
    Delete "$INSTDIR\ondrise-render.exe"
    Delete "$INSTDIR\Licence.txt"
    Delete "$INSTDIR\Desinstaller.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${CLE_DESINSTALLATION}"
SectionEnd
