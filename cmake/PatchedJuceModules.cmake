# Compiles JUCE from a copy of Debian's module tree with our fixes from patches/juce applied, so
# the installed package stays untouched. Include it right after find_package(JUCE), before any
# target links a JUCE module: it points the module targets that JUCEConfig.cmake created at the
# copy.
#
# The copy is refreshed at every configure, and a file in it is rewritten only when its content
# changes: configuring again rebuilds nothing, while a file that an updated package or a changed
# patch alters gets a new timestamp, so everything that includes it is rebuilt. (Keeping the
# package's own timestamps, as file(COPY) does, would leave objects built from the old sources
# looking up to date, because a package's files carry the older time they were packaged at.)

find_program(SOLVANE_PATCH_PROGRAM patch REQUIRED)

# JUCEConfig.cmake sets JUCE_MODULES_DIR to the installed tree every time it runs.
set(solvane_juce_pristine_modules "${JUCE_MODULES_DIR}")
set(solvane_juce_patched_modules "${CMAKE_BINARY_DIR}/juce-modules")
set(solvane_juce_patch_staging "${CMAKE_BINARY_DIR}/juce-patch-staging")

file(GLOB solvane_juce_patches "${CMAKE_CURRENT_LIST_DIR}/../patches/juce/*.patch")
list(SORT solvane_juce_patches)

function(solvane_escape_regex text out)
    string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" escaped "${text}")
    set(${out} "${escaped}" PARENT_SCOPE)
endfunction()

# The module-relative paths that the patches change, from their "+++ b/..." lines.
set(solvane_juce_patched_files)
foreach(patch_file IN LISTS solvane_juce_patches)
    file(STRINGS "${patch_file}" target_lines REGEX "^\\+\\+\\+ b/")
    if(NOT target_lines)
        message(FATAL_ERROR "JUCE patch ${patch_file} changes no file")
    endif()
    foreach(line IN LISTS target_lines)
        string(REGEX REPLACE "^\\+\\+\\+ b/([^\t]+).*$" "\\1" relative "${line}")
        list(APPEND solvane_juce_patched_files "${relative}")
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")
endforeach()
list(REMOVE_DUPLICATES solvane_juce_patched_files)

foreach(relative IN LISTS solvane_juce_patched_files)
    if(NOT EXISTS "${solvane_juce_pristine_modules}/${relative}")
        message(FATAL_ERROR "A JUCE patch changes ${relative}, which the JUCE modules at "
                            "${solvane_juce_pristine_modules} do not have")
    endif()
endforeach()

file(GLOB_RECURSE pristine_entries LIST_DIRECTORIES TRUE RELATIVE "${solvane_juce_pristine_modules}"
     "${solvane_juce_pristine_modules}/*")
foreach(relative IN LISTS pristine_entries)
    if(IS_DIRECTORY "${solvane_juce_pristine_modules}/${relative}")
        file(MAKE_DIRECTORY "${solvane_juce_patched_modules}/${relative}")
    elseif(NOT relative IN_LIST solvane_juce_patched_files)
        file(COPY_FILE "${solvane_juce_pristine_modules}/${relative}" "${solvane_juce_patched_modules}/${relative}"
             ONLY_IF_DIFFERENT)
    endif()
endforeach()

# Files that a package update removed would otherwise linger in the copy and still be found by
# an include.
file(GLOB_RECURSE copied_entries LIST_DIRECTORIES TRUE RELATIVE "${solvane_juce_patched_modules}"
     "${solvane_juce_patched_modules}/*")
list(REMOVE_ITEM copied_entries ${pristine_entries})
list(TRANSFORM copied_entries PREPEND "${solvane_juce_patched_modules}/")
if(copied_entries)
    file(REMOVE_RECURSE ${copied_entries})
endif()

# The patches are applied to fresh pristine copies every time, so each one must still fit the
# installed JUCE.
file(REMOVE_RECURSE "${solvane_juce_patch_staging}")
foreach(relative IN LISTS solvane_juce_patched_files)
    get_filename_component(folder "${solvane_juce_patch_staging}/${relative}" DIRECTORY)
    file(COPY "${solvane_juce_pristine_modules}/${relative}" DESTINATION "${folder}")
endforeach()

foreach(patch_file IN LISTS solvane_juce_patches)
    execute_process(
        COMMAND "${SOLVANE_PATCH_PROGRAM}" -p1 --batch --forward --no-backup-if-mismatch
                --reject-file=- --directory "${solvane_juce_patch_staging}" --input "${patch_file}"
        RESULT_VARIABLE patch_result
        OUTPUT_VARIABLE patch_output
        ERROR_VARIABLE patch_output)
    if(NOT patch_result EQUAL 0)
        get_filename_component(patch_name "${patch_file}" NAME)
        message(FATAL_ERROR "JUCE patch ${patch_name} no longer applies to the JUCE modules at "
                            "${solvane_juce_pristine_modules}:\n${patch_output}")
    endif()
endforeach()

foreach(relative IN LISTS solvane_juce_patched_files)
    file(COPY_FILE "${solvane_juce_patch_staging}/${relative}" "${solvane_juce_patched_modules}/${relative}"
         ONLY_IF_DIFFERENT)
endforeach()

# Every path that JUCE's module targets hold into the installed tree now leads into the copy.
solvane_escape_regex("${solvane_juce_pristine_modules}" pristine_regex)
get_property(juce_targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
foreach(target IN LISTS juce_targets)
    foreach(property IN ITEMS INTERFACE_SOURCES INTERFACE_INCLUDE_DIRECTORIES INTERFACE_LINK_DIRECTORIES
                              INTERFACE_JUCE_MODULE_PATH INTERFACE_JUCE_MODULE_SOURCES INTERFACE_JUCE_MODULE_HEADERS)
        get_property(value TARGET ${target} PROPERTY ${property})
        if(NOT value)
            continue()
        endif()
        string(REPLACE "${solvane_juce_pristine_modules}/" "${solvane_juce_patched_modules}/" value "${value}")
        list(TRANSFORM value REPLACE "^${pristine_regex}$" "${solvane_juce_patched_modules}")
        set_property(TARGET ${target} PROPERTY ${property} "${value}")
    endforeach()
endforeach()

set(JUCE_MODULES_DIR "${solvane_juce_patched_modules}" CACHE INTERNAL "The path to JUCE modules")

# JUCE 7.0.5's ListenerList keeps the address of a local iterator in a member while it calls the
# listeners, and takes it out again before it returns. GCC 12 does not see it taken out and warns
# at every use inside JUCE's own module sources, about seventy times a build. Its JACK device
# defines the JACK functions it loads at run time without prototypes, which clang warns about
# once each. These warnings are silenced for JUCE's module sources alone, in every folder that
# compiles them, so that a warning in the build log is about our own code. Call it once every
# target has been defined.
function(solvane_quiet_juce_module_sources)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        set(quiet -Wno-dangling-pointer)
    elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        set(quiet -Wno-missing-prototypes)
    else()
        return()
    endif()

    set(juce_sources)
    get_property(juce_targets DIRECTORY "${PROJECT_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS juce_targets)
        get_property(sources TARGET ${target} PROPERTY INTERFACE_SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.(c|cpp|mm)$")
        list(APPEND juce_sources ${sources})
    endforeach()

    set(folders "${PROJECT_SOURCE_DIR}")
    set(pending "${PROJECT_SOURCE_DIR}")
    while(pending)
        list(POP_FRONT pending folder)
        get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${children})
        list(APPEND pending ${children})
    endwhile()

    set_source_files_properties(${juce_sources} DIRECTORY ${folders}
                                PROPERTIES COMPILE_OPTIONS ${quiet})
endfunction()
