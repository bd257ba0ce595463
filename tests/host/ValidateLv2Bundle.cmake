# Checks the built bundle's description files with Debian's LV2 validator: lv2_validate hands the
# installed LV2 vocabularies and our files to sord_validate, which reports every term used
# against its definition (undeclared properties, subjects outside a property's domain, objects
# outside its range, missing labels, syntax errors). Any error fails; other remarks, such as a
# vocabulary file the script names but the installed lv2-dev lacks, are shown as warnings.
#
#   cmake -DLV2_VALIDATE=<lv2_validate> -DLV2_BUNDLE=<bundle folder> -DWORK_DIR=<scratch folder>
#         -P ValidateLv2Bundle.cmake
file(GLOB description_files RELATIVE "${LV2_BUNDLE}" "${LV2_BUNDLE}/*.ttl")
foreach(required IN ITEMS manifest.ttl dsp.ttl ui.ttl)
    list(FIND description_files "${required}" found_at)
    if(found_at EQUAL -1)
        message(FATAL_ERROR "No ${required} in ${LV2_BUNDLE}")
    endif()
endforeach()

# lv2_validate passes its arguments on unquoted, so a path with a space (the bundle's name has
# two) would reach sord_validate as several files. The files are validated in a copy, under
# names relative to the folder they are in.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
foreach(file IN LISTS description_files)
    file(COPY_FILE "${LV2_BUNDLE}/${file}" "${WORK_DIR}/${file}")
endforeach()

execute_process(COMMAND "${LV2_VALIDATE}" ${description_files}
    WORKING_DIRECTORY "${WORK_DIR}"
    OUTPUT_VARIABLE summary ERROR_VARIABLE report RESULT_VARIABLE result)

# A file that does not parse is only reported on stderr: the summary still counts 0 errors, and
# the exit status is 0.
if(NOT summary MATCHES "Found ([0-9]+) errors among [0-9]+ files")
    message(FATAL_ERROR "lv2_validate gave no summary (${result}):\n${summary}${report}")
endif()
set(error_count "${CMAKE_MATCH_1}")
if(NOT result EQUAL 0 OR NOT error_count EQUAL 0 OR report MATCHES "(^|\n)error")
    message(FATAL_ERROR "lv2_validate finds errors in ${LV2_BUNDLE} (${result}):\n${summary}${report}")
endif()
string(STRIP "${report}" report)
if(report)
    message(WARNING "lv2_validate remarks:\n${report}")
endif()
string(STRIP "${summary}" summary)
message(STATUS "lv2_validate: ${summary}")
