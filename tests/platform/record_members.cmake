# A record whose NOLVI_RECORD leaves a member out must not compile; the same file with every
# member listed compiles, so the failure is that check and nothing else.
set(NOLVI_RECORD_PROBE ${CMAKE_CURRENT_LIST_DIR}/RecordMissingMember.cpp)
foreach(variant listed missing)
    set(defines "")
    if(variant STREQUAL "listed")
        set(defines -DNOLVI_LIST_ALL)
    endif()
    add_test(NAME record_member_${variant}
             COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -Wall -Wextra -Werror
                     -I${PROJECT_SOURCE_DIR}/src ${defines} ${NOLVI_RECORD_PROBE})
endforeach()
set_tests_properties(record_member_missing PROPERTIES
    PASS_REGULAR_EXPRESSION "must list every member of Nested.*must list every member of Envelope|must list every member of Envelope.*must list every member of Nested")
