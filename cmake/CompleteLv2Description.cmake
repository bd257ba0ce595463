# Completes the dsp.ttl that JUCE's LV2 exporter writes with what it cannot express: the
# reverb class (JUCE declares a plain lv2:Plugin, and hosts sort plug-ins by class) and the
# licence. Idempotent: a description that already has both is left as it is.
#
#   cmake -DTTL_FILE=<bundle>/dsp.ttl -DLICENSE_URI=<uri> -P CompleteLv2Description.cmake
if(NOT EXISTS "${TTL_FILE}")
    message(FATAL_ERROR "No LV2 description at ${TTL_FILE}")
endif()
if(NOT LICENSE_URI)
    message(FATAL_ERROR "No licence URI given")
endif()

file(READ "${TTL_FILE}" ttl)
set(plugin_class_line "\ta lv2:Plugin ;\n")
set(completed_lines "\ta lv2:ReverbPlugin, lv2:Plugin ;\n\tdoap:license <${LICENSE_URI}> ;\n")

if(NOT ttl MATCHES "lv2:ReverbPlugin")
    string(FIND "${ttl}" "${plugin_class_line}" class_at)
    if(class_at EQUAL -1)
        message(FATAL_ERROR "Could not find the plug-in class in ${TTL_FILE}")
    endif()
    string(REPLACE "${plugin_class_line}" "${completed_lines}" ttl "${ttl}")
    file(WRITE "${TTL_FILE}" "${ttl}")
endif()
