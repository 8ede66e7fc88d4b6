; The installer's own parts, included at the top of the script that CPack
; makes from its NSIS template (CPACK_NSIS_DEFINES, CMakeLists.txt beside this).

; A 64-bit installer for 64-bit programs.
Target amd64-unicode

!include LogicLib.nsh

; The font's credit takes the place of a licence page: information, with
; nothing to agree to.
!define MUI_PAGE_HEADER_TEXT "The font"
!define MUI_PAGE_HEADER_SUBTEXT "Where the characters on the programs' screen come from."
!define MUI_LICENSEPAGE_TEXT_TOP "For your information:"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "There is nothing to agree to. Click Next to continue."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"

; The class of the programs' window (src/console/win32/win32_window.cpp).
!define SPECTRO_WINDOW_CLASS "spectro_window"
; How long a program may take to end once asked to, in milliseconds.
!define SPECTRO_CLOSE_WAIT_MS 10000
!define SPECTRO_SYNCHRONIZE 0x00100000
!define SPECTRO_WAIT_OBJECT_0 0

; A Start-menu entry NAME for the program TARGET in the installation folder,
; started in the Documents of whoever starts it: the shortcut is for all users
; and Windows expands the variable at each start.
!macro SPECTRO_SHORTCUT NAME TARGET
  StrCpy $OUTDIR "%USERPROFILE%\Documents"
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\${NAME}" "$INSTDIR\${TARGET}"
  SetOutPath "$INSTDIR"
!macroend

; The programs that run are asked to end as their close box would ask them
; (they give the serial port back and keep a running measurement in the
; recovery file), so that their files can be replaced or removed. Asked first
; unless silent; when one does not end in time, nothing is changed and the
; installer or uninstaller ends with code 2.
!macro SPECTRO_CLOSE_PROGRAMS
  FindWindow $0 "${SPECTRO_WINDOW_CLASS}"
  ${If} $0 != 0
    MessageBox MB_OKCANCEL|MB_ICONINFORMATION \
      "spectro is running. It will be closed; a measurement going on is kept in the recovery file." \
      /SD IDOK IDOK spectro_close_agreed
    SetErrorLevel 2
    Quit
  spectro_close_agreed:
  ${EndIf}
  ${DoWhile} $0 != 0
    System::Call "user32::GetWindowThreadProcessId(p r0, *i .r1)"
    System::Call "kernel32::OpenProcess(i ${SPECTRO_SYNCHRONIZE}, i 0, i r1) p .r2"
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=${SPECTRO_CLOSE_WAIT_MS}
    System::Call "kernel32::WaitForSingleObject(p r2, i ${SPECTRO_CLOSE_WAIT_MS}) i .r3"
    System::Call "kernel32::CloseHandle(p r2)"
    ${If} $3 != ${SPECTRO_WAIT_OBJECT_0}
      MessageBox MB_OK|MB_ICONSTOP "spectro did not end. Close it, then try again." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    FindWindow $0 "${SPECTRO_WINDOW_CLASS}"
  ${Loop}
!macroend
