# Brings the desktop's file-type and application databases of one share folder up to date, so that
# a double-click on a meeting finds Zorvel at once after an install, and no longer after an
# uninstall. Run by the install rules and by cmake/Uninstall.cmake with ZORVEL_SHARE_DIR set (the
# folder as installed).
# A staged install (DESTDIR) builds a distribution's package: it carries the databases' sources
# only, since generated caches in a package would clash with other packages' and the system's own
# triggers update them. A tool that is missing (packages shared-mime-info, desktop-file-utils) is
# skipped with a line; a tool that fails is a warning with its own words: the files are in place
# either way.
if(NOT ZORVEL_SHARE_DIR)
    message(FATAL_ERROR "DesktopDatabases.cmake needs ZORVEL_SHARE_DIR")
endif()
if(NOT "$ENV{DESTDIR}" STREQUAL "")
    message(STATUS "DESTDIR is set: the mime and desktop caches of ${ZORVEL_SHARE_DIR} are left to the package "
                   "(update-mime-database and update-desktop-database run by its triggers)")
    return()
endif()
foreach(step "update-mime-database|mime" "update-desktop-database|applications")
    string(REPLACE "|" ";" step "${step}")
    list(GET step 0 tool)
    list(GET step 1 folder)
    set(folder "${ZORVEL_SHARE_DIR}/${folder}")
    if(NOT IS_DIRECTORY "${folder}")
        continue()
    endif()
    # Not cached: a tool installed between two installs is found by the second.
    unset(program)
    find_program(program ${tool} NO_CACHE)
    if(NOT program)
        message(STATUS "${tool} not found: ${folder} not brought up to date (run it by hand after installing it)")
        continue()
    endif()
    execute_process(COMMAND "${program}" "${folder}" RESULT_VARIABLE result OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
    if(result EQUAL 0)
        message(STATUS "Updated: ${folder} (${tool})")
    else()
        message(WARNING "${tool} ${folder} failed (${result}): ${output}")
    endif()
endforeach()
