# cmake -DSQLITE3=<sqlite3> -DIN=<sql text> -DOUT=<database> -P sqlite_db.cmake
# Builds an argument catalogue from its SQL text, from scratch.
file(REMOVE "${OUT}")
execute_process(COMMAND ${SQLITE3} -bail "${OUT}" INPUT_FILE "${IN}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${IN}: ${err}")
endif()
