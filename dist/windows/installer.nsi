; The Windows installer of pas86: the tree that `cmake --install` wrote for the Windows build (ROOT) into
; Program Files, its folder on the user's PATH, a Start-menu folder; /S installs and uninstalls without a
; question. The uninstaller takes away what the installer put, and nothing else.
;   makensis -INPUTCHARSET UTF8 -DVERSION=0.1.0 -DROOT=dir -DOUT=setup.exe [-DEXPLORER=page.html] installer.nsi
; A 64-bit installer for the 64-bit programs (and for a wine without its 32-bit half).
Target amd64-unicode
SetCompressor /SOLID lzma
!include MUI2.nsh
!include LogicLib.nsh
!include WordFunc.nsh
!include WinMessages.nsh
!include x64.nsh

Name "pas86 ${VERSION}"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\pas86"
RequestExecutionLevel admin
ShowInstDetails show

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

!define ENVIRONMENT "Environment"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\pas86"
!define MENU "$SMPROGRAMS\pas86"

; Whether the user's PATH exists; a value too long for this installer's strings reads as an error too, and
; is then left alone.
!macro PathExists result
    StrCpy ${result} 0
    StrCpy $R9 0
    ${Do}
        EnumRegValue $R8 HKCU "${ENVIRONMENT}" $R9
        ${If} $R8 == ""
            ${Break}
        ${EndIf}
        ${If} $R8 == "Path"
            StrCpy ${result} 1
        ${EndIf}
        IntOp $R9 $R9 + 1
    ${Loop}
!macroend

Section
    SetOutPath "$INSTDIR"
    File "${ROOT}\pas86.exe"
    File /nonfatal "${ROOT}\asm86.exe"
    File /nonfatal "${ROOT}\dos86.exe"
    File "${ROOT}\README.txt"
    File /r "${ROOT}\examples"
    File /r "${ROOT}\docs"
!ifdef EXPLORER
    File "/oname=pas86-explorer.html" "${EXPLORER}"
!endif
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The folder goes on the user's PATH once, after what is there.
    ClearErrors
    ReadRegStr $0 HKCU "${ENVIRONMENT}" "Path"
    ${If} ${Errors}
        !insertmacro PathExists $1
        ${If} $1 == 0
            WriteRegExpandStr HKCU "${ENVIRONMENT}" "Path" "$INSTDIR"
        ${Else}
            DetailPrint "PATH слишком длинный: папка $INSTDIR не добавлена"
        ${EndIf}
    ${ElseIf} $0 == ""
        WriteRegExpandStr HKCU "${ENVIRONMENT}" "Path" "$INSTDIR"
    ${Else}
        ${WordAdd} "$0" ";" "+$INSTDIR" $1
        WriteRegExpandStr HKCU "${ENVIRONMENT}" "Path" "$1"
    ${EndIf}
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000

    CreateDirectory "${MENU}"
!ifdef EXPLORER
    CreateShortcut "${MENU}\Страница pas86.lnk" "$INSTDIR\pas86-explorer.html"
!endif
    CreateShortcut "${MENU}\Руководство студента.lnk" "$INSTDIR\docs\student.txt"
    CreateShortcut "${MENU}\Руководство преподавателя.lnk" "$INSTDIR\docs\teacher.txt"
    ; The Russian manual page of pas86, where the build carries the pages.
!if /FileExists "${ROOT}\docs\ru\pas86.txt"
    CreateShortcut "${MENU}\Справка pas86.lnk" "$INSTDIR\docs\ru\pas86.txt"
!endif
    CreateShortcut "${MENU}\Удалить pas86.lnk" "$INSTDIR\uninstall.exe"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "pas86 ${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
SectionEnd

Section "Uninstall"
    Delete "$INSTDIR\pas86.exe"
    Delete "$INSTDIR\asm86.exe"
    Delete "$INSTDIR\dos86.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\pas86-explorer.html"
    RMDir /r "$INSTDIR\examples"
    RMDir /r "$INSTDIR\docs"
    Delete "$INSTDIR\uninstall.exe"
    ; Files the user put there stay, and with them the folder.
    RMDir "$INSTDIR"

    ClearErrors
    ReadRegStr $0 HKCU "${ENVIRONMENT}" "Path"
    ${IfNot} ${Errors}
        ${un.WordAdd} "$0" ";" "-$INSTDIR" $1
        ${If} $1 == ""
            DeleteRegValue HKCU "${ENVIRONMENT}" "Path"
        ${ElseIf} $1 != $0
            WriteRegExpandStr HKCU "${ENVIRONMENT}" "Path" "$1"
        ${EndIf}
        SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
    ${EndIf}

    RMDir /r "${MENU}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
