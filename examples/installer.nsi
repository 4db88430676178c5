; Installs the build of myapp that this machine can run: the x86-64-v3 build
; where avx2check says so, the baseline build everywhere else, as
; $INSTDIR\myapp.exe. Built with NSIS 3 (Debian: makensis from the nsis
; package) from this script and, beside it, avx2check.exe,
; myapp-x86-64-v3.exe and myapp-x86-64.exe:
;
;   makensis installer.nsi
;
; Run silently with myapp-setup.exe /S /D=C:\Some Folder (/D= comes last
; and takes no quotes, even when the folder has spaces). Under Wine, started
; from a Unix shell, give the folder's words as arguments of their own, as
; above unquoted: Wine quotes an argument that holds a space, and NSIS
; ignores a quoted /D= without a word, installing into InstallDir below and
; exiting 0, so '/D=C:\Some Folder' as one argument installs elsewhere.
;
; Only the exact true line, from a run that exited 0, picks the v3 build. No
; output, the false line, extra lines or bytes, and a tool that fails or does
; not start all pick the baseline build, which runs anywhere.

Unicode true
Target amd64-unicode
RequestExecutionLevel user

!include LogicLib.nsh

Name "myapp"
OutFile "myapp-setup.exe"
InstallDir "$LOCALAPPDATA\Programs\myapp"

Page directory
Page instfiles

Section
  ; The tool goes into the installer's own temporary folder, removed when it
  ; ends, and runs hidden: nsExec starts it with no console window. The exit
  ; code comes first on the stack ("error" if it did not start), then
  ; everything it wrote.
  InitPluginsDir
  File "/oname=$PLUGINSDIR\avx2check.exe" "avx2check.exe"
  nsExec::ExecToStack '"$PLUGINSDIR\avx2check.exe"'
  Pop $0
  Pop $1

  SetOutPath "$INSTDIR"
  ; S== compares case-sensitively (== would not); the line ends in CR LF.
  ${If} $0 S== "0"
  ${AndIf} $1 S== '{"avx2_compatible":true}$\r$\n'
    File "/oname=myapp.exe" "myapp-x86-64-v3.exe"
  ${Else}
    File "/oname=myapp.exe" "myapp-x86-64.exe"
  ${EndIf}
SectionEnd
