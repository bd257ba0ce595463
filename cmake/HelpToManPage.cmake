# Writes a program's manual page, gzipped, from what its --help prints, so that the two never
# disagree. Run with cmake -P:
#
#   -DPROGRAM=path -DNAME=solvane-render -DSUMMARY="one line" -DVERSION=1.3.0 -DDATE=2026-12-14
#   -DOUTPUT=solvane-render.1.gz
#
# The help is read in three pieces: the lines from "Usage:" up to the first blank line (the
# synopsis), the paragraphs up to "Options:" (the description) and the option list, in which an
# option starts two spaces in and its text continues on lines indented further.

foreach(variable IN ITEMS PROGRAM NAME SUMMARY VERSION DATE OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "HelpToManPage.cmake needs -D${variable}=...")
    endif()
endforeach()

execute_process(COMMAND "${PROGRAM}" --help
    OUTPUT_VARIABLE help
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help failed (${result})")
endif()

# Text as roff reads it: backslashes kept, a dash that starts a word (an option) as a minus sign,
# and a line that would start with a control character kept as text.
function(solvane_roff_text text out)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REGEX REPLACE "(^|[[ (|,])-" "\\1\\\\-" text "${text}")
    string(REGEX REPLACE "(\\\\-)-" "\\1\\\\-" text "${text}")
    string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The option column in bold, its arguments in italics: "-o, --output PATH".
function(solvane_roff_option column out)
    set(result)
    string(REPLACE " " ";" words "${column}")
    foreach(word IN LISTS words)
        if(word STREQUAL "")
            continue()
        endif()
        string(REGEX MATCH "^(-[^,]*)(,?)$" is_option "${word}")
        if(is_option)
            solvane_roff_text("${CMAKE_MATCH_1}" option)
            string(APPEND result " \\fB${option}\\fR${CMAKE_MATCH_2}")
        else()
            solvane_roff_text("${word}" argument)
            string(APPEND result " \\fI${argument}\\fR")
        endif()
    endforeach()
    string(STRIP "${result}" result)
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

string(TOUPPER "${NAME}" title)
set(page ".TH ${title} 1 \"${DATE}\" \"${NAME} ${VERSION}\" \"User Commands\"\n")
solvane_roff_text("${SUMMARY}" summary)
string(APPEND page ".SH NAME\n${NAME} \\- ${summary}\n")

# Line by line, without a CMake list: brackets in the help would hold a list's items together.
set(rest "${help}")
set(section usage)
set(paragraph_open FALSE)
while(NOT rest STREQUAL "")
    string(FIND "${rest}" "\n" end)
    if(end EQUAL -1)
        set(line "${rest}")
        set(rest "")
    else()
        string(SUBSTRING "${rest}" 0 ${end} line)
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${rest}" ${end} -1 rest)
    endif()

    if(section STREQUAL "usage")
        if(line MATCHES "^Usage: *(.*)$")
            string(APPEND page ".SH SYNOPSIS\n.nf\n")
            set(line "${CMAKE_MATCH_1}")
        elseif(line STREQUAL "")
            string(APPEND page ".fi\n.SH DESCRIPTION\n")
            set(section description)
            continue()
        endif()
        string(STRIP "${line}" line)
        solvane_roff_text("${line}" line)
        string(APPEND page "${line}\n")
    elseif(section STREQUAL "description")
        if(line MATCHES "^Options:")
            string(APPEND page ".SH OPTIONS\n")
            set(section options)
        elseif(line STREQUAL "")
            set(paragraph_open FALSE)
        else()
            if(NOT paragraph_open)
                string(APPEND page ".PP\n")
                set(paragraph_open TRUE)
            endif()
            solvane_roff_text("${line}" line)
            string(APPEND page "${line}\n")
        endif()
    elseif(line MATCHES "^  (-[^ ]+)$")
        solvane_roff_option("${CMAKE_MATCH_1}" option)
        string(APPEND page ".TP\n${option}\n")
    elseif(line MATCHES "^  (-[^ ]*( [^ ]+)*) +  ([^ ].*)$")
        set(text "${CMAKE_MATCH_3}")
        solvane_roff_option("${CMAKE_MATCH_1}" option)
        solvane_roff_text("${text}" text)
        string(APPEND page ".TP\n${option}\n${text}\n")
    elseif(line MATCHES "^   +([^ ].*)$")
        solvane_roff_text("${CMAKE_MATCH_1}" text)
        string(APPEND page "${text}\n")
    elseif(NOT line STREQUAL "")
        message(FATAL_ERROR "${PROGRAM} --help has a line that is neither an option nor its text: ${line}")
    endif()
endwhile()

if(NOT section STREQUAL "options")
    message(FATAL_ERROR "${PROGRAM} --help has no \"Usage:\" line or no \"Options:\" list")
endif()

get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
get_filename_component(output_name "${OUTPUT}" NAME_WLE)
set(plain "${output_dir}/${output_name}")
file(WRITE "${plain}" "${page}")
# -n keeps the name and time of the plain file out of the archive, so the same help gives the
# same bytes.
execute_process(COMMAND gzip -9nf "${plain}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${plain}")
endif()
