# Release builds are hardened as Debian hardens its packages (dpkg-buildflags with hardening=+all):
# checked buffer functions, stack protector, stack-clash protection, control-flow protection and
# a read-only relocation table bound at start-up. Sanitizer and fuzzing builds bring their own
# checks and are left alone.
option(VORL_HARDEN "Harden Release builds (fortified functions, stack protection, full RELRO)" ON)
if(VORL_HARDEN AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$" AND NOT VORL_SANITIZE AND NOT VORL_FUZZ)
  include(CheckCXXCompilerFlag)
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "VORL_HAS${flag}" var)
    check_cxx_compiler_flag(${flag} ${var})
    if(${var})
      add_compile_options(${flag})
    endif()
  endforeach()
  add_link_options(-Wl,-z,relro,-z,now)
endif()
