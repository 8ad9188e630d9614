# Every header compiles on its own: a file that includes it first (a benchmark,
# a test, another library) must not depend on what happened to be included
# before it. Each header gets a generated source of its own that includes it
# twice (the second time catches a missing include guard), compiled with the
# flags of the library that owns it, without precompiled headers and outside
# the batches, so that nothing but the header's own includes is seen. A header
# that does not stand alone fails the build, the compiler naming it ("In file
# included from <build>/headers_alone/<header>.cpp:1"). The target
# headers_alone builds them all; afterwards only a header's own source
# recompiles when the header or what it includes changes.
#
# About 660 headers each parse the standard library and Qt anew: some 35
# minutes of processor time, six times what the benchmark program's build takes,
# which the test command builds instead (its files include headers of every
# layer first). So they are built on request (the target), or in every build
# with this option.
option(GPR_HEADERS_ALONE "Compile every header on its own in every build (else only by the target headers_alone)" OFF)

# gpr_headers_alone(<target>): the headers <target> lists are compiled alone
# with its flags, once its folder has linked everything it links (the imported
# targets it names are seen only from its folder). gpr_library calls it.
function(gpr_headers_alone target)
  # A deferred call reads its arguments when it runs: the name goes in as text.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _gpr_headers_alone_of_target [[${target}]])")
endfunction()

function(_gpr_headers_alone_of_target target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_property(owned GLOBAL PROPERTY GPR_HEADERS_ALONE_OWNED)
  set(mine)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.h$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE full)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${full})
    if(NOT relative MATCHES "^\\.\\." AND NOT relative IN_LIST owned)
      list(APPEND mine ${relative})
    endif()
  endforeach()
  if(NOT mine)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY GPR_HEADERS_ALONE_OWNED ${mine})
  get_target_property(links ${target} LINK_LIBRARIES)
  if(NOT links)
    set(links)
  endif()
  _gpr_headers_alone_add(${target} "${mine}" "${target};${links}")
endfunction()

# gpr_check_headers_alone(): called once at the end of the top folder. The
# headers of the product's folders (and the tests' shared fixtures) that no
# library listed (a program's own, the fixtures made of a header alone) are
# compiled with every library of the product and of the fixtures, which give
# each what its includes may reach.
function(gpr_check_headers_alone)
  set(folders profiledata radar raster radargram tools acquisition project plan report engine3d scene3d view3d
    platform shell)
  if(GPR_BUILD_TESTS)
    list(APPEND folders tests/support)
  endif()
  set(rest)
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    list(APPEND rest ${found})
  endforeach()
  get_property(owned GLOBAL PROPERTY GPR_HEADERS_ALONE_OWNED)
  if(owned)
    list(REMOVE_ITEM rest ${owned})
  endif()
  if(rest)
    list(SORT rest)
    gpr_product_targets(product)
    set(links)
    foreach(target IN LISTS product)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        list(APPEND links ${target})
      endif()
    endforeach()
    foreach(target gpr_test_main_ui radarsim recording_gl fake_egl GTest::gtest GTest::gmock Qt6::Widgets)
      if(TARGET ${target})
        list(APPEND links ${target})
      endif()
    endforeach()
    _gpr_headers_alone_add(unlisted "${rest}" "${links}")
  endif()
  get_property(checks GLOBAL PROPERTY GPR_HEADERS_ALONE_TARGETS)
  add_custom_target(headers_alone DEPENDS ${checks})
endfunction()

# An object library of one generated source per header, with the usage
# requirements (include folders, definitions) of links.
function(_gpr_headers_alone_add name headers links)
  set(sources)
  foreach(header IN LISTS headers)
    set(source ${PROJECT_BINARY_DIR}/headers_alone/${header}.cpp)
    # Written only when its text changes, so that a new configure recompiles none.
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"@header@\"\n#include \"@header@\"\n" @ONLY)
    list(APPEND sources ${source})
  endforeach()
  add_library(headers_alone_${name} OBJECT ${sources})
  set_target_properties(headers_alone_${name} PROPERTIES UNITY_BUILD OFF DISABLE_PRECOMPILE_HEADERS ON)
  if(NOT GPR_HEADERS_ALONE)
    set_target_properties(headers_alone_${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_include_directories(headers_alone_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(headers_alone_${name} PRIVATE ${links})
  set_property(GLOBAL APPEND PROPERTY GPR_HEADERS_ALONE_TARGETS headers_alone_${name})
endfunction()
