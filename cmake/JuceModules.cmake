# JUCE's modules are compiled once, into one static library that the program, the tests and
# the benchmarks share, so that changing a test never rebuilds JUCE.
add_library(velmora_juce STATIC)
target_link_libraries(velmora_juce
    PRIVATE juce::juce_core juce::juce_events juce::juce_data_structures
            juce::juce_graphics juce::juce_gui_basics juce::juce_opengl
    PUBLIC  juce::juce_recommended_config_flags
            juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
target_compile_definitions(velmora_juce
    PUBLIC JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0 JUCE_MODAL_LOOPS_PERMITTED=1
           JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_REPORT_APP_USAGE=0 JUCE_STANDALONE_APPLICATION=1
    INTERFACE $<TARGET_PROPERTY:velmora_juce,COMPILE_DEFINITIONS>)
target_include_directories(velmora_juce INTERFACE $<TARGET_PROPERTY:velmora_juce,INCLUDE_DIRECTORIES>)
set_target_properties(velmora_juce PROPERTIES POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)

# JUCE's own number parsing overflows a signed int on absurd exponents ("1e99999999999"),
# which the reader's compatibility tests feed it on purpose; that is JUCE's to fix, and our
# reader reproduces the result without the overflow.
if(VELMORA_SANITIZER STREQUAL "address")
    target_compile_options(velmora_juce PRIVATE -fno-sanitize=signed-integer-overflow)
endif()
