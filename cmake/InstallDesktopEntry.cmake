# Installs the desktop entry with the installed program's full path in Exec, so that opening a file
# from the desktop does not depend on the desktop session's PATH (~/.local/bin is on it only after a
# new login, and only where the login shell adds it). Run by the install rules with
# ZORVEL_DESKTOP_SOURCE (the entry, Exec=Zorvel), ZORVEL_SHARE_DIR (where it goes)
# and ZORVEL_PROGRAM (the program's path), both as installed, that is without DESTDIR.
file(READ "${ZORVEL_DESKTOP_SOURCE}" entry)
if(ZORVEL_PROGRAM MATCHES "[\n\r]")
    message(FATAL_ERROR "The program's path holds a line break: ${ZORVEL_PROGRAM}")
endif()
# Exec's own quoting: a path with a reserved character goes in double quotes, with " ` $ and \
# escaped by a backslash; then the value's escapes double every backslash, and % is written %%.
set(exec "${ZORVEL_PROGRAM}")
if(NOT exec MATCHES "^[A-Za-z0-9_./+,:=@-]+$")
    string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" exec "${exec}")
    set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\nExec=Zorvel " "\nExec=${exec} " installed "${entry}")
if(installed STREQUAL entry)
    message(FATAL_ERROR "${ZORVEL_DESKTOP_SOURCE} has no line 'Exec=Zorvel ...'")
endif()
set(installed_path "${ZORVEL_SHARE_DIR}/applications/zorvel.desktop")
set(target "$ENV{DESTDIR}${installed_path}")
message(STATUS "Installing: ${target}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${ZORVEL_SHARE_DIR}/applications")
# Written beside and renamed over, so an interrupted install leaves the old entry whole.
file(WRITE "${target}.tmp" "${installed}")
file(RENAME "${target}.tmp" "${target}")
# Listed in install_manifest.txt as every file installed by a rule is (without DESTDIR), so the
# uninstall removes it.
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${installed_path}")
