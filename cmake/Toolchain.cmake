# Compiler launcher, linker and warnings shared by every target.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

find_program(LLD_PROGRAM ld.lld)
if(LLD_PROGRAM)
  add_link_options(-fuse-ld=lld)
endif()

option(ZAZAVA_WERROR "Treat compiler warnings as errors" ON)

# Warnings apply to our own targets only (see zazava_target_defaults), never
# to third-party headers, which are included as system headers.
set(ZAZAVA_WARNING_FLAGS -Wall -Wextra)
if(ZAZAVA_WERROR)
  list(APPEND ZAZAVA_WARNING_FLAGS -Werror)
endif()

# Boost.Asio with coroutines; no deprecated interfaces.
add_compile_definitions(
  BOOST_ASIO_NO_DEPRECATED
  BOOST_ASIO_DISABLE_CONCEPTS
  BOOST_BEAST_USE_STD_STRING_VIEW
  BOOST_JSON_NO_LIB
  BOOST_URL_NO_LIB)
add_compile_options(-fcoroutines)
