# The web API client's header stays light for its callers (see ApiLightInclude.cpp).
add_test(NAME api_header_light
         COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -Wall -Wextra -Werror
                 -I${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_LIST_DIR}/ApiLightInclude.cpp)
