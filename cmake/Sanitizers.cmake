# SOLVANE_SANITIZER=thread or address builds the whole tree, JUCE's modules included, with that
# sanitizer: it only sees memory and threads in code compiled with it. "address" adds the
# undefined-behaviour checks and libFuzzer's coverage hooks, and needs clang for the fuzzer.
set(SOLVANE_SANITIZER "" CACHE STRING "Sanitizer for the whole build: thread, address, or empty for none")
set_property(CACHE SOLVANE_SANITIZER PROPERTY STRINGS "" thread address)

if(SOLVANE_SANITIZER STREQUAL "")
    return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang|GNU")
    message(FATAL_ERROR "SOLVANE_SANITIZER needs clang or gcc")
endif()

if(SOLVANE_SANITIZER STREQUAL "thread")
    set(solvane_sanitizer_flags -fsanitize=thread)
elseif(SOLVANE_SANITIZER STREQUAL "address")
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "SOLVANE_SANITIZER=address builds the libFuzzer target and needs clang")
    endif()
    set(solvane_sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
    add_compile_options(-fsanitize=fuzzer-no-link)
else()
    message(FATAL_ERROR "SOLVANE_SANITIZER must be thread, address or empty, not '${SOLVANE_SANITIZER}'")
endif()

# -O1 keeps the sanitized tests fast enough while the reports still point at the right lines.
add_compile_options(${solvane_sanitizer_flags} -O1 -g -fno-omit-frame-pointer)
add_link_options(${solvane_sanitizer_flags})

# The plug-in modules are shared libraries linked with --no-undefined, so they link the shared
# sanitizer runtime, and so must every program that loads them: one process, one runtime, found
# through the run path. Everything else keeps the static runtime, which libFuzzer needs first.
if(SOLVANE_SANITIZER STREQUAL "address")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
                    OUTPUT_VARIABLE solvane_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT EXISTS "${solvane_asan_runtime}")
        message(FATAL_ERROR "The shared AddressSanitizer runtime was not found (${solvane_asan_runtime})")
    endif()
    get_filename_component(solvane_asan_runtime_dir "${solvane_asan_runtime}" DIRECTORY)
    set(solvane_shared_runtime_link_options -shared-libsan "LINKER:-rpath,${solvane_asan_runtime_dir}")
endif()

# Once every target exists: only the shared code and the tests are built by default (the plug-in
# formats and their helper tools only where a test loads them), and whatever loads or is a plug-in
# module gets the shared runtime.
function(solvane_arrange_sanitized_targets)
    set(excluded SolvanePlate_VST3 SolvanePlate_LV2 SolvanePlate_Standalone SolvanePlate_AU SolvanePlate_AAX
                 juce_lv2_helper juce_vst3_helper)
    # solvane-render is built under both: the tool tests run it, under AddressSanitizer on every
    # input format, under ThreadSanitizer on many files at once.
    foreach(target IN LISTS excluded)
        if(TARGET ${target})
            set_property(TARGET ${target} PROPERTY EXCLUDE_FROM_ALL TRUE)
        endif()
    endforeach()
    if(solvane_shared_runtime_link_options)
        foreach(target SolvanePlate_VST3 SolvanePlate_LV2 juce_lv2_helper juce_vst3_helper solvane_host_state_tests)
            if(TARGET ${target})
                target_link_options(${target} PRIVATE ${solvane_shared_runtime_link_options})
            endif()
        endforeach()
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL solvane_arrange_sanitized_targets)
