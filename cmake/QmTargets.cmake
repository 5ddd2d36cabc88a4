# Helpers so that each folder's targets pick up the files added to it.

# qm_add_glob_library(NAME [EXCLUDE file...] [LINK target...])
# A static library of every .cpp in the current folder (an interface library
# while the folder has none yet).
function(qm_add_glob_library name)
  cmake_parse_arguments(A "" "" "LINK;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # Headers too, so that a new header (and its moc) is seen without a fresh configure.
  file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(ex IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_LINK})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_LINK})
  endif()
endfunction()

# qm_add_glob_tests(NAME [QT] [LABELS label] [LINK target...])
# One GoogleTest program of every *_test.cpp in the current folder. QT gives it
# a main that creates a QApplication on the offscreen platform.
function(qm_add_glob_tests name)
  cmake_parse_arguments(A "QT" "" "LINK;LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(A_QT)
    target_link_libraries(${name} PRIVATE qm_test_main_qt)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LINK} qm_test_support GTest::gtest GTest::gmock)
  # One label only: a list would be split into separate property arguments.
  set(label unit)
  if(A_LABELS)
    list(GET A_LABELS 0 label)
  endif()
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${label}
    DISCOVERY_TIMEOUT 120)
endfunction()
