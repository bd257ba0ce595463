# Links a test, tool or benchmark to the plug-in's shared code, as the plug-in formats are: it
# sees the same headers and definitions, and JUCE is compiled once for all of them.
function(solvane_link_shared_code target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:SolvanePlate,INCLUDE_DIRECTORIES>)
    target_link_libraries(${target} PRIVATE SolvanePlate)
endfunction()
