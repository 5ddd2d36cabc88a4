# Runs the real ENOB program with no producer: it must end at once with exit
# code 0 and leave none of the link's objects behind.
# Usage: cmake -DENOB=<path> -P enob_without_producer.cmake
set(objects PCMMapMemory DCMapMemory sem.PCMMapMemoryMutex sem.PCMMapMemoryCopyEvent sem.PCMMapMemoryEmptyEvent
    sem.DCMapMemoryMutex sem.DCMapMemoryCopyEvent sem.DCMapMemoryEmptyEvent)
foreach(o IN LISTS objects)
  if(EXISTS /dev/shm/${o})
    message("SKIPPED: a producer is running on this machine (/dev/shm/${o})")
    return()
  endif()
endforeach()
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND ${ENOB} RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "ENOB without a producer ended with '${rc}'")
endif()
foreach(o IN LISTS objects)
  if(EXISTS /dev/shm/${o})
    message(FATAL_ERROR "ENOB left /dev/shm/${o} behind")
  endif()
endforeach()
