@echo off
rem Starts the x86-64-v3 build of myapp where this machine can run it, and the
rem baseline build everywhere else. Put this file beside avx2check.exe and
rem your two builds, and name them myapp-x86-64-v3.exe and myapp-x86-64.exe,
rem or rename myapp to your program's name in both: the files' names and the
rem name on the line near the end that starts the build. It looks for them in its own folder (%~dp0), which is a
rem symbolic link's folder when one starts it: start it through a shortcut
rem (.lnk) instead, which runs the file itself. The arguments are passed on,
rem and the exit code is the chosen program's.
rem
rem Only the exact true line, from a run that exited 0, picks the v3 build. No
rem output, the false line, extra lines or bytes, and a tool that is missing or
rem fails all pick the baseline build, which runs anywhere.
setlocal DisableDelayedExpansion
set "here=%~dp0"
set "build=x86-64"
set "answer=%TEMP%\avx2check-%RANDOM%-%RANDOM%.txt"

rem The line goes through a file: cmd cannot keep a program's exit code
rem and its output both otherwise.
"%here%avx2check.exe" <nul >"%answer%" 2>nul
if %errorlevel% neq 0 goto chosen

rem The true line with its CR LF is 26 bytes, and the only line in them.
set "lines=0"
set "line=-"
for %%F in ("%answer%") do if %%~zF neq 26 goto chosen
for /f "usebackq delims=" %%L in ("%answer%") do (
  set /a lines+=1
  set "line=%%L"
)
rem The JSON's quotation marks stay out of any "if": a line with an odd
rem number of them would break the comparison's parse. The true line is
rem taken out of the line instead, and nothing may be left.
set "rest=%line:{"avx2_compatible":true}=%"
if "%lines%"=="1" if not defined rest set "build=x86-64-v3"

:chosen
del "%answer%" 2>nul
"%here%myapp-%build%.exe" %*
exit /b %errorlevel%
