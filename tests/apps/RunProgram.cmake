# Runs PROGRAM for 300 frames with a fresh data folder and a drag across the middle of the window,
# and checks that it exits with 0 and leaves a picture of its last frame that is not empty.
file(REMOVE_RECURSE ${OUTPUT})
file(MAKE_DIRECTORY ${OUTPUT})
execute_process(
  COMMAND ${PROGRAM} --frames 300 --data-dir ${OUTPUT}/data --screenshot ${OUTPUT}/last.png
    --drag 150 400 350 600
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 240)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${result}\n${out}\n${err}")
endif()
if(NOT EXISTS ${OUTPUT}/last.png)
  message(FATAL_ERROR "${PROGRAM} wrote no picture of its last frame")
endif()
file(SIZE ${OUTPUT}/last.png size)
if(size LESS 1000)
  message(FATAL_ERROR "${PROGRAM}'s picture is only ${size} bytes")
endif()
