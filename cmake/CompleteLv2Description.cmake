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

file(READ "${dsp_ttl_file}" ttl)
set(plugin_class_line "\ta lv2:Plugin ;\n")
set(completed_lines "\ta lv2:ReverbPlugin, lv2:Plugin ;\n\tdoap:license <${LICENSE_URI}> ;\n")
if(NOT ttl MATCHES "lv2:ReverbPlugin")
    string(FIND "${ttl}" "${plugin_class_line}" class_at)
    if(class_at EQUAL -1)
        message(FATAL_ERROR "Could not find the plug-in class in ${dsp_ttl_file}")
    endif()
    string(REPLACE "${plugin_class_line}" "${completed_lines}" ttl "${ttl}")
    file(WRITE "${dsp_ttl_file}" "${ttl}")
endif()

file(READ "${manifest_file}" manifest)
set(preset_line "\ta pset:Preset ;\n")
if(NOT manifest MATCHES "rdfs:comment")
    string(FIND "${manifest}" "${preset_line}" preset_at)
    if(preset_at EQUAL -1)
        message(FATAL_ERROR "Could not find the presets in ${manifest_file}")
    endif()
    string(REPLACE "${preset_line}" "${preset_line}\trdfs:comment \"Factory preset\" ;\n" manifest "${manifest}")
    file(WRITE "${manifest_file}" "${manifest}")
endif()
