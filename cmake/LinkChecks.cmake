# The build holds each folder's library to its link line: for every library, a small program takes
# all of its objects (whole archive) and nothing but what the library itself links. A function of
# another folder used without a link to it, an arrow that should not exist, fails that link.
# With the check in FolderGraph.cmake, which allows no link beyond the arrows, each library links
# exactly what it uses.
foreach(folder ${VELMORA_FOLDERS})
    set(library velmora_${folder})
    add_executable(${library}_link_check ${CMAKE_CURRENT_LIST_DIR}/LinkCheckMain.cpp)
    target_link_libraries(${library}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
endforeach()
