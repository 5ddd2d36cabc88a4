# Helpers so that each folder's targets pick up the files added to it.

# qm_add_glob_library(NAME [EXCLUDE file...] [SUBDIRS dir...] [LINK target...])
# A static library of every .cpp in the current folder and the SUBDIRS given
# (an interface library while they have none yet).
function(qm_add_glob_library name)
  cmake_parse_arguments(A "" "" "LINK;EXCLUDE;SUBDIRS" ${ARGN})
  set(src_globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # Headers too, so that a new header (and its moc) is seen without a fresh configure.
  set(hdr_globs ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(sub IN LISTS A_SUBDIRS)
    list(APPEND src_globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
    list(APPEND hdr_globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.h)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${src_globs})
  file(GLOB hdrs CONFIGURE_DEPENDS ${hdr_globs})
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

# qm_add_glob_tests(NAME [QT] [LABELS label] [SUBDIRS dir...] [LINK target...])
# One GoogleTest program of every *_test.cpp in the current folder and the
# SUBDIRS given. QT gives it a main that creates a QApplication on the
# offscreen platform.
function(qm_add_glob_tests name)
  cmake_parse_arguments(A "QT" "" "LINK;LABELS;SUBDIRS" ${ARGN})
  set(test_globs ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(sub IN LISTS A_SUBDIRS)
    list(APPEND test_globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*_test.cpp)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${test_globs})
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
