# JUCE's modules are compiled once, into two static libraries that the program, the tests and the
# benchmarks share, so that changing a test never rebuilds JUCE:
#   velmora_juce_core  juce_core and juce_events: strings, files, the message loop. Enough for
#                      the data reader and anything a command line needs.
#   velmora_juce_gui   the GUI modules on top of it (graphics, gui_basics, opengl and what they
#                      bring along). Which folders may link it: cmake/FolderGraph.cmake.
add_library(velmora_juce_core STATIC)
# JUCE's recommended flags (-O3 in Release) are for JUCE alone: the project's own code takes its
# optimisation from the build type and, in a sanitizer build, from cmake/Sanitizers.cmake.
target_link_libraries(velmora_juce_core
    PRIVATE juce::juce_core juce::juce_events juce::juce_recommended_config_flags)
target_compile_definitions(velmora_juce_core
    PUBLIC JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0 JUCE_MODAL_LOOPS_PERMITTED=1
           JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_REPORT_APP_USAGE=0 JUCE_STANDALONE_APPLICATION=1
    INTERFACE $<TARGET_PROPERTY:velmora_juce_core,COMPILE_DEFINITIONS>)
target_include_directories(velmora_juce_core INTERFACE $<TARGET_PROPERTY:velmora_juce_core,INCLUDE_DIRECTORIES>)
set_target_properties(velmora_juce_core PROPERTIES POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)

# JUCE is made before the sanitizers' flags are set for the project's own code (see the top-level
# CMakeLists.txt), so the AddressSanitizer build compiles it exactly as the normal build does: the
# compiler cache then hands over the normal build's objects instead of compiling JUCE again, and
# our own code, where the faults AddressSanitizer and UBSan look for would be ours, is what they
# instrument. ThreadSanitizer must see JUCE's atomics and locks, so there JUCE is instrumented,
# at -O1 without debug information, which compiles in a fraction of the time.
# The fuzz build instruments JUCE's core as well, since the data reader reads its numbers with it.
if(VELMORA_SANITIZER STREQUAL "thread")
    set(VELMORA_JUCE_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer -O1 -g0)
    target_compile_options(velmora_juce_core PRIVATE ${VELMORA_JUCE_SANITIZER_FLAGS})
elseif(VELMORA_SANITIZER STREQUAL "fuzz")
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzz build needs clang's libFuzzer: cmake --preset fuzz")
    endif()
    set(VELMORA_FUZZ_FLAGS -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all
                           -fno-omit-frame-pointer -O1 -g -ffp-contract=off)
    set(VELMORA_JUCE_SANITIZER_FLAGS ${VELMORA_FUZZ_FLAGS})
    target_compile_options(velmora_juce_core PRIVATE ${VELMORA_JUCE_SANITIZER_FLAGS})
endif()

# String::getDoubleValue gathers an exponent's digits in an int, which overflows on absurd exponents
# in data files ("1e99999999999"): undefined behaviour, reported by UBSan. Built wrapping, such a
# value reads as the wrapped exponent gives, by definition.
target_compile_options(velmora_juce_core PRIVATE -fwrapv)

# In a folder of its own, because the GUI modules bring juce_core's and juce_events' sources along
# and those must not be compiled twice: source properties hold per folder.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/juce_gui ${CMAKE_BINARY_DIR}/juce_gui)
