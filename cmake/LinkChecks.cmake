# The build holds each folder's library to its link line: for every library, a small program takes
# all of its objects (whole archive) and nothing but what the library itself links. A function of
# another folder used without a link to it, an arrow that should not exist, fails that link.
foreach(library velmora_engine velmora_data velmora_session velmora_render velmora_record velmora_picture velmora_video velmora_cli velmora_audio velmora_osc velmora_midi velmora_view velmora_explore velmora_panel velmora_accessibility velmora_app)
    add_executable(${library}_link_check ${CMAKE_CURRENT_LIST_DIR}/LinkCheckMain.cpp)
    target_link_libraries(${library}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
endforeach()
