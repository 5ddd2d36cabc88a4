# Copies the chip list and chip definition files into the program folder's
# INCLUDE/ (build/bin/INCLUDE), where the options form looks for them, and
# keeps them current when they change.
file(GLOB QM_INCLUDE_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/INCLUDE/*)
set(QM_INCLUDE_STAMP ${CMAKE_BINARY_DIR}/include_files.stamp)
add_custom_command(OUTPUT ${QM_INCLUDE_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/INCLUDE
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QM_INCLUDE_FILES} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/INCLUDE/
  COMMAND ${CMAKE_COMMAND} -E touch ${QM_INCLUDE_STAMP}
  DEPENDS ${QM_INCLUDE_FILES}
  COMMENT "Copying chip definitions to the program folder")
add_custom_target(qm_include_files ALL DEPENDS ${QM_INCLUDE_STAMP})
# The folder the tests read the shipped definitions from.
set(QM_INCLUDE_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/INCLUDE CACHE INTERNAL "")
