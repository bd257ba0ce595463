# The Debian package of the product, made by CPack from the Release build (scripts/package).
# Everything lands below /usr, where hosts look for plug-ins installed for every user: the VST3
# and LV2 bundles, the Standalone and the renderer on the PATH with their manual pages, and the
# Standalone's menu entry and icon.
#
# The files that are made for the package alone (the manual pages, the icons, the changelog) are
# built with the rest, so that `cpack` only has to collect them.

# A sanitized build is for the tests only.
if(SOLVANE_SANITIZER)
    return()
endif()

set(SOLVANE_PACKAGE_NAME solvane-plate-reverb)
set(packaging_sources "${PROJECT_SOURCE_DIR}/packaging")
set(packaging_files "${PROJECT_BINARY_DIR}/packaging")

# Dates in the manual pages and the changelog follow SOURCE_DATE_EPOCH when it is set.
string(TIMESTAMP SOLVANE_PACKAGE_DAY "%Y-%m-%d" UTC)
string(TIMESTAMP SOLVANE_PACKAGE_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)

add_custom_command(OUTPUT "${packaging_files}/solvane-render.1.gz"
    COMMAND ${CMAKE_COMMAND}
        -DPROGRAM=$<TARGET_FILE:solvane-render>
        -DNAME=solvane-render
        "-DSUMMARY=render audio files through Solvane Plate Reverb"
        -DVERSION=${PROJECT_VERSION}
        -DDATE=${SOLVANE_PACKAGE_DAY}
        -DOUTPUT=${packaging_files}/solvane-render.1.gz
        -P "${PROJECT_SOURCE_DIR}/cmake/HelpToManPage.cmake"
    DEPENDS solvane-render "${PROJECT_SOURCE_DIR}/cmake/HelpToManPage.cmake"
    COMMENT "Writing the renderer's manual page from its --help"
    VERBATIM)

# gzip -n leaves the file's name and time out, so the same text gives the same bytes.
configure_file("${packaging_sources}/changelog.in" "${packaging_files}/changelog" @ONLY)
foreach(source IN ITEMS "${packaging_sources}/solvane-plate-reverb.1" "${packaging_files}/changelog")
    get_filename_component(name "${source}" NAME)
    add_custom_command(OUTPUT "${packaging_files}/${name}.gz"
        COMMAND gzip -9nc "${source}" > "${packaging_files}/${name}.gz"
        DEPENDS "${source}")
endforeach()

# The icon is the decay dial of the front page, cut square from the editor's artwork with rounded
# corners, in the sizes that menus and docks ask for.
find_program(SOLVANE_IMAGEMAGICK_CONVERT convert REQUIRED)
set(icon_sizes 48 128 256)
set(icons)
foreach(size IN LISTS icon_sizes)
    set(icon "${packaging_files}/icons/${size}x${size}/apps/${SOLVANE_PACKAGE_NAME}.png")
    math(EXPR corner "${size} * 9 / 64")
    math(EXPR last "${size} - 1")
    add_custom_command(OUTPUT "${icon}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${packaging_files}/icons/${size}x${size}/apps"
        COMMAND "${SOLVANE_IMAGEMAGICK_CONVERT}" "${PROJECT_SOURCE_DIR}/resources/images/front.png"
            -crop 352x352+624+267 +repage -resize ${size}x${size}
            ( -size ${size}x${size} xc:none -fill white -draw "roundrectangle 0,0,${last},${last},${corner},${corner}" )
            -alpha set -compose DstIn -composite
            -strip -define png:exclude-chunks=date,time "${icon}"
        DEPENDS "${PROJECT_SOURCE_DIR}/resources/images/front.png"
        VERBATIM)
    list(APPEND icons "${icon}")
endforeach()

add_custom_target(solvane_package_files ALL
    DEPENDS
        "${packaging_files}/solvane-render.1.gz"
        "${packaging_files}/solvane-plate-reverb.1.gz"
        "${packaging_files}/changelog.gz"
        ${icons})

# CPack installs without building everything first: scripts/package builds just what the package
# holds, and the package tests run on a build that is already complete.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

# Installed with the permissions Debian expects whatever the umask of the build was.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(readable_file OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(executable_file ${readable_file} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)

# JUCE names the bundles and their binaries after the product.
get_target_property(product SolvanePlate JUCE_PRODUCT_NAME)
set(vst3_bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:SolvanePlate_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
set(lv2_bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:SolvanePlate_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
install(DIRECTORY "${vst3_bundle}" DESTINATION lib/vst3
    FILE_PERMISSIONS ${readable_file}
    DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
install(DIRECTORY "${lv2_bundle}" DESTINATION lib/lv2
    FILE_PERMISSIONS ${readable_file}
    DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
install(PROGRAMS "$<TARGET_FILE:SolvanePlate_Standalone>" DESTINATION bin RENAME ${SOLVANE_PACKAGE_NAME})
install(PROGRAMS "$<TARGET_FILE:solvane-render>" DESTINATION bin)
install(FILES "${packaging_files}/solvane-render.1.gz" "${packaging_files}/solvane-plate-reverb.1.gz"
    DESTINATION share/man/man1)
install(FILES "${packaging_sources}/solvane-plate-reverb.desktop" DESTINATION share/applications)
install(DIRECTORY "${packaging_files}/icons/" DESTINATION share/icons/hicolor)
install(FILES "${packaging_sources}/copyright" "${packaging_files}/changelog.gz"
    DESTINATION share/doc/${SOLVANE_PACKAGE_NAME})

# The Release build keeps its symbol tables; the package drops them as Debian's dh_strip does.
set(installed_binaries
    "lib/vst3/${product}.vst3/Contents/x86_64-linux/$<TARGET_FILE_NAME:SolvanePlate_VST3>"
    "lib/lv2/${product}.lv2/$<TARGET_FILE_NAME:SolvanePlate_LV2>"
    "bin/${SOLVANE_PACKAGE_NAME}"
    "bin/$<TARGET_FILE_NAME:solvane-render>")
install(CODE "
    foreach(binary IN ITEMS \"$<JOIN:${installed_binaries},\" \">\")
        execute_process(
            COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note --strip-unneeded
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${binary}\"
            RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR \"Could not strip \${binary}\")
        endif()
    endforeach()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${SOLVANE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quillorn)
set(CPACK_PACKAGE_CONTACT "Quillorn <support@quillorn.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo plate reverb plug-in (VST3, LV2 and standalone)")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Solvane Plate Reverb by Quillorn takes a mono or stereo input and always"
    "plays back stereo: a band-limited send into a plate engine (pre-delayed early"
    "reflections feeding a modulated plate tank, with damping and width), output"
    "cut filters, ducking of the reverb under loud input, an air shelf and warmth,"
    "then a dry/wet mix. Twenty-seven factory presets, and presets of the user's"
    "own."
    ""
    "This package holds the VST3 and LV2 plug-ins, the standalone application,"
    "which plays live input through JACK or ALSA, and solvane-render, which"
    "renders audio files through the plug-in offline.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillorn <support@quillorn.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillorn.com/plugins/solvane-plate-reverb")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The editors and the Standalone's window open through X11 libraries that JUCE loads at run time,
# which dpkg-shlibdeps cannot see; the rest of Depends is what it finds linked.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1")
# The Standalone loads libjack itself when it looks for a JACK server; without it, it plays
# through ALSA.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack-0.125")
# CPack compresses xz at its strongest setting on one core, four minutes for this package; gzip
# takes seconds.
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)
