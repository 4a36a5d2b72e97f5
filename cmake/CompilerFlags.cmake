# Compile switches shared by every target. Each one is documented here.

# Strict warnings; they are not errors so that a newer compiler cannot break a build.
add_compile_options(-Wall -Wextra -Wshadow=local)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "i[3-6]86" OR SONDREL_TARGET_ARCH STREQUAL "i686")
  # x87 ignores the SSE control register (flush-to-zero), and its 80-bit registers
  # would make results differ from the 64-bit builds: compute with SSE2 instead.
  add_compile_options(-msse2 -mfpmath=sse)
  # Hosts may call us with a 4-byte aligned stack; realign on every entry.
  add_compile_options(-mstackrealign)
endif()

if(WIN32)
  # Hosts carry no MinGW runtime DLLs: link libgcc, libstdc++ and winpthread statically.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(_WIN32_WINNT=0x0601 NOMINMAX WIN32_LEAN_AND_MEAN)
endif()

if(SONDREL_SANITIZE)
  add_compile_options(-fsanitize=${SONDREL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${SONDREL_SANITIZE})
endif()
