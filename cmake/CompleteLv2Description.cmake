# Completes the description that JUCE's LV2 exporter writes with what it cannot express: in
# dsp.ttl the reverb class (JUCE declares a plain lv2:Plugin, and hosts sort plug-ins by class)
# and the licence; in manifest.ttl a comment on each preset, by which hosts such as Ardour tell
# factory presets from the user's own. Idempotent: a completed description is left as it is.
#
#   cmake -DBUNDLE=<bundle folder> -DLICENSE_URI=<uri> -P CompleteLv2Description.cmake
set(dsp_ttl_file "${BUNDLE}/dsp.ttl")
set(manifest_file "${BUNDLE}/manifest.ttl")
foreach(file IN ITEMS "${dsp_ttl_file}" "${manifest_file}")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "No LV2 description at ${file}")
    endif()
endforeach()
if(NOT LICENSE_URI)
    message(FATAL_ERROR "No licence URI given")
endif()

# Replaces every `marker` in `file` with `replacement`, unless the file already matches `done`.
function(complete_once file marker replacement done)
    file(READ "${file}" text)
    if(text MATCHES "${done}")
        return()
    endif()
    string(FIND "${text}" "${marker}" found_at)
    if(found_at EQUAL -1)
        message(FATAL_ERROR "Could not find '${marker}' in ${file}")
    endif()
    string(REPLACE "${marker}" "${replacement}" text "${text}")
    file(WRITE "${file}" "${text}")
endfunction()

complete_once("${dsp_ttl_file}" "\ta lv2:Plugin, doap:Project ;\n"
              "\ta lv2:ReverbPlugin, lv2:Plugin, doap:Project ;\n\tdoap:license <${LICENSE_URI}> ;\n"
              "lv2:ReverbPlugin")
complete_once("${manifest_file}" "\ta pset:Preset ;\n"
              "\ta pset:Preset ;\n\trdfs:comment \"Factory preset\" ;\n" "rdfs:comment")
