# -DSANITIZE=ON: AddressSanitizer and UndefinedBehaviorSanitizer where the
# compiler has both (GCC, Clang); MSVC has AddressSanitizer only, MinGW neither.
# -DSANITIZE_THREADS=ON: ThreadSanitizer (GCC, Clang), which cannot share a
# build with AddressSanitizer.
if(SANITIZE AND SANITIZE_THREADS)
  message(FATAL_ERROR "SANITIZE and SANITIZE_THREADS need builds of their own")
endif()
if(MINGW)
  message(FATAL_ERROR "SANITIZE=ON, SANITIZE_THREADS=ON: MinGW has no sanitizer run-time; use GCC or Clang on Linux, or MSVC")
elseif(SANITIZE_THREADS)
  if(MSVC)
    message(FATAL_ERROR "SANITIZE_THREADS=ON: MSVC has no ThreadSanitizer")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=thread)
elseif(MSVC)
  add_compile_options(/fsanitize=address /Zi)
else()
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()
