@rem Flies the example rocket of examples\ in the folder example\ beside this
@rem file and shows its three charts: a key goes on at each, Esc ends the run.
@echo off
setlocal
set "here=%~dp0"
if not exist "%here%example" mkdir "%here%example"
copy /y "%here%examples\rkt.par" "%here%example\rkt.par" >nul
cd /d "%here%example"
echo Each chart waits for a key: three key presses in all (Esc ends the run).
"%here%rkt.exe"
echo.
echo rkt ended with status %errorlevel%; its report rkt.out and the charts
echo rkt1.gif, rkt2.gif and rkt3.gif are in %here%example
echo.
pause
