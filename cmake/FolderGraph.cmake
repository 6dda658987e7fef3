# The folders and the arrows between them, said once: the build adds the folders in this order and
# holds every library to these arrows, tests/check_layering.sh holds every #include to them, and
# checks that the map in docs/working-on-velmora.md says the same.
#
# VELMORA_USES_<folder> names what the folder may use: a folder there is one whose headers it may
# include and whose library it may link; a header there (a path) is one it may include without
# linking its folder (constants and interfaces that need no code). Anything else is an error at
# configure time (a link) or in the layering check (an include).
#
# Keep each set() on one line: the layering check reads this file as text.
set(VELMORA_FOLDERS engine midi posix data session score render picture video output record desktop cli audio osc view explore panel accessibility app)

set(VELMORA_USES_engine "")
set(VELMORA_USES_midi "")
set(VELMORA_USES_posix "")
set(VELMORA_USES_data posix engine)
set(VELMORA_USES_session data engine)
set(VELMORA_USES_score session data engine)
set(VELMORA_USES_render score session data engine)
# The recording reads the tap the audio callback fills, which stays in engine/ for that.
set(VELMORA_USES_record output score posix session data engine)
set(VELMORA_USES_picture engine/EngineConstants.h)
set(VELMORA_USES_video picture posix session data engine)
set(VELMORA_USES_output video posix session data engine)
set(VELMORA_USES_desktop posix)
set(VELMORA_USES_cli output video render score posix session audio engine/EngineConstants.h)
set(VELMORA_USES_audio engine midi)
set(VELMORA_USES_osc "")
set(VELMORA_USES_view picture engine/SpectrumDisplay.h engine/EngineConstants.h)
set(VELMORA_USES_explore data view engine/EngineConstants.h)
set(VELMORA_USES_panel output video record render desktop session data engine audio midi osc view explore)
# The hooks the accessibility patch gives JUCE, declared once for the patch and the bridge.
set(VELMORA_USES_accessibility cmake/juce_gui/ExternalAccessibilityHooks.h)
# The process entry sets the sound libraries' environment, and the device chosen on the command
# line, before any thread starts.
set(VELMORA_USES_app panel cli accessibility audio/LibraryMessages.h audio/AudioOutput.h)

# Folders that build without JUCE's GUI modules (everything a command line needs), and those that
# use no JUCE at all (JACK's process thread and the tests run them as plain C++).
set(VELMORA_WITHOUT_GUI engine posix data session score render picture video output record desktop cli audio midi)
set(VELMORA_WITHOUT_JUCE midi posix)

# Fails the configuration for a link the arrows above do not allow. A folder's libraries are
# velmora_<folder> and, for osc/, velmora_osc_values; JUCE's two are velmora_juce_core and _gui.
function(velmora_check_folder_graph)
    foreach(folder ${VELMORA_FOLDERS})
        set(libraries velmora_${folder})
        if(folder STREQUAL "osc")
            list(APPEND libraries velmora_osc_values)
        endif()
        foreach(library ${libraries})
            get_target_property(links ${library} LINK_LIBRARIES)
            if(NOT links)
                continue()
            endif()
            foreach(link ${links})
                if(NOT link MATCHES "^velmora_(.+)$")
                    continue()
                endif()
                set(used ${CMAKE_MATCH_1})
                if(used MATCHES "^juce_")
                    if(folder IN_LIST VELMORA_WITHOUT_JUCE OR
                       (used STREQUAL "juce_gui" AND folder IN_LIST VELMORA_WITHOUT_GUI))
                        message(FATAL_ERROR "${library} links ${link}, but ${folder}/ must do without it "
                                            "(cmake/FolderGraph.cmake)")
                    endif()
                    continue()
                endif()
                if(used STREQUAL "osc_values")
                    set(used osc)
                endif()
                if(NOT used STREQUAL folder AND NOT used IN_LIST VELMORA_USES_${folder})
                    message(FATAL_ERROR "${library} links ${link}, but ${folder}/ may not use ${used}/ "
                                        "(cmake/FolderGraph.cmake)")
                endif()
            endforeach()
        endforeach()
    endforeach()
endfunction()
