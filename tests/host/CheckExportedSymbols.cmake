# Fails unless the shared object MODULE exports exactly the dynamic symbols in ALLOWED (a
# list): a plug-in binary that exports its internals can clash with other plug-ins in one host
# process, and validators reject it.
execute_process(COMMAND "${NM}" --dynamic --defined-only "${MODULE}"
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed (${result}): ${errors}")
endif()

string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(exported)
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
    list(APPEND exported "${name}")
endforeach()

set(unexpected ${exported})
list(REMOVE_ITEM unexpected ${ALLOWED})
set(missing ${ALLOWED})
list(REMOVE_ITEM missing ${exported})
if(unexpected OR missing)
    list(LENGTH unexpected unexpected_count)
    message(FATAL_ERROR "${MODULE}\nexports ${unexpected_count} unexpected symbols: ${unexpected}\nmissing: ${missing}")
endif()
message(STATUS "exports only ${ALLOWED}")
