# cmake -DIN=<utf-8 text> -DOUT=<file> -P to_cp1251.cmake
# Writes the text in code page 1251 with CRLF line ends, as the system's files are.
find_program(ICONV iconv REQUIRED)
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}.utf8" "${text}")
execute_process(COMMAND ${ICONV} -f UTF-8 -t CP1251 "${OUT}.utf8"
                OUTPUT_FILE "${OUT}" RESULT_VARIABLE rc ERROR_VARIABLE err)
file(REMOVE "${OUT}.utf8")
if(NOT rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${IN}: not convertible to code page 1251: ${err}")
endif()
