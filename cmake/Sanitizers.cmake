# -DSANITIZE=ON: AddressSanitizer and UndefinedBehaviorSanitizer where the
# compiler has both (GCC, Clang); MSVC has AddressSanitizer only, MinGW neither.
if(MSVC)
  add_compile_options(/fsanitize=address /Zi)
elseif(MINGW)
  message(FATAL_ERROR "SANITIZE=ON: MinGW has no sanitizer run-time; use GCC or Clang on Linux, or MSVC")
else()
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()
