# JUCE's GUI headers (and GoogleTest's, in the tests) take most of the time of every file that
# includes them. Precompiled once per build by a target of their own and shared, they leave each
# file only its own code to compile.
#
# GCC takes a shared header only where the flags and macros it was made with are the same: the
# targets that share one are made after the sanitizers' flags, like the target that makes it, and
# all get -pthread, which liblo's flags bring to some and not others. Should a header ever not fit,
# GCC reads the headers as they are and -Winvalid-pch says so.

# velmora_precompiled_headers(NAME name SOURCE file HEADERS <header>... LINK target...)
# makes the target `name` that precompiles the headers, with the link lines' flags.
function(velmora_precompiled_headers)
    cmake_parse_arguments(ARG "" "NAME;SOURCE" "HEADERS;LINK" ${ARGN})
    add_library(${ARG_NAME} OBJECT ${ARG_SOURCE})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LINK})
    target_precompile_headers(${ARG_NAME} PRIVATE ${ARG_HEADERS})
    target_compile_options(${ARG_NAME} PRIVATE -pthread)
endfunction()

# velmora_share_precompiled_headers(name target...) compiles the targets with name's headers.
function(velmora_share_precompiled_headers name)
    foreach(target IN LISTS ARGN)
        target_precompile_headers(${target} REUSE_FROM ${name})
        target_compile_options(${target} PRIVATE -pthread -Winvalid-pch)
    endforeach()
endfunction()

velmora_precompiled_headers(NAME velmora_gui_headers SOURCE ${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaders.cpp
    HEADERS <juce_gui_basics/juce_gui_basics.h> LINK velmora_juce_gui)
