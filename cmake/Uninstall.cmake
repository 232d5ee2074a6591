# Removes what an install of a build folder put in place, as its install_manifest.txt lists it
# (under DESTDIR when that is set, as for the install), then brings the desktop's databases of that
# share folder up to date so that the desktop forgets Zorvel's file types. Zorvel's own folders go
# too once they are empty; shared folders (bin, share/applications, ...) and the databases' files
# stay.
#   cmake -DMANIFEST=build/install_manifest.txt -P cmake/Uninstall.cmake      (make uninstall)
if(NOT MANIFEST OR NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "No install manifest '${MANIFEST}': nothing was installed from that build folder")
endif()
file(STRINGS "${MANIFEST}" installed)
set(share_dir)
set(own_dirs)
foreach(installed_path IN LISTS installed)
    if(installed_path MATCHES "^(.*)/applications/zorvel\\.desktop$")
        set(share_dir "${CMAKE_MATCH_1}")
    endif()
    set(file "$ENV{DESTDIR}${installed_path}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
        message(STATUS "Removing: ${file}")
        file(REMOVE "${file}")
    else()
        message(STATUS "Already gone: ${file}")
    endif()
    # lib/zorvel, share/zorvel and share/zorvel/Sounds
    get_filename_component(dir "${file}" DIRECTORY)
    if(dir MATCHES "^(.*/zorvel)(/Sounds)?$")
        list(APPEND own_dirs "${dir}" "${CMAKE_MATCH_1}")
    endif()
endforeach()
# Deepest first; rmdir leaves a folder that still holds something.
list(REMOVE_DUPLICATES own_dirs)
list(SORT own_dirs ORDER DESCENDING)
foreach(dir IN LISTS own_dirs)
    execute_process(COMMAND rmdir "${dir}" RESULT_VARIABLE ignored ERROR_QUIET)
endforeach()
if(share_dir)
    set(ZORVEL_SHARE_DIR "${share_dir}")
    include(${CMAKE_CURRENT_LIST_DIR}/DesktopDatabases.cmake)
endif()
