# Hardening of the optimised builds (Release and RelWithDebInfo) with the flags of Debian's
# dpkg-buildflags: those Debian 12 gives for hardening=+all (fortified C library calls, the
# strong stack protector, format strings checked, full RELRO with immediate binding) and the
# stack-clash and control-flow protection that later versions add. Position-independent
# executables are the compiler's default on Debian, as dpkg-buildflags assumes, so no flag is
# added for them.
#
# A packager's flags win. CMake seeds CMAKE_CXX_FLAGS from CXXFLAGS and CMAKE_EXE_LINKER_FLAGS
# from LDFLAGS; each kind of protection that those (or their Release and RelWithDebInfo
# variants) already name, whether to set it, change its level or turn it off, is left to them
# and this file adds nothing of that kind. RGB_HARDENING=OFF adds none at all.
option(RGB_HARDENING "Harden Release and RelWithDebInfo builds as Debian's dpkg-buildflags does"
       ON)

include(CheckCXXCompilerFlag)

set(RGB_HARDENING_CONFIGS "$<CONFIG:Release,RelWithDebInfo>")
string(JOIN " " rgb_packager_compile_flags ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELEASE}
       ${CMAKE_CXX_FLAGS_RELWITHDEBINFO})
string(JOIN " " rgb_packager_link_flags ${CMAKE_EXE_LINKER_FLAGS}
       ${CMAKE_EXE_LINKER_FLAGS_RELEASE} ${CMAKE_EXE_LINKER_FLAGS_RELWITHDEBINFO})

# Adds FLAGS to the optimised builds, unless the packager's flags of that kind match
# PACKAGER_REGEX. KIND is CODE for code generation (compile and link lines, since with LTO the
# code is generated at link time; dropped when the compiler refuses them, as stack-clash and
# control-flow protection exist only on some processors), COMPILE or LINK.
function(rgb_hardening_flags kind packager_regex)
  set(flags ${ARGN})
  string(JOIN " " shown ${flags})
  if(kind STREQUAL LINK)
    set(packager "${rgb_packager_link_flags}")
  else()
    set(packager "${rgb_packager_compile_flags}")
  endif()
  if(packager MATCHES "${packager_regex}")
    message(STATUS "Hardening: ${shown} left to the packager's flags (${CMAKE_MATCH_0})")
    return()
  endif()
  if(kind STREQUAL CODE)
    string(MAKE_C_IDENTIFIER "RGB_CXX_ACCEPTS ${shown}" accepted)
    check_cxx_compiler_flag("${flags}" ${accepted})
    if(NOT ${accepted})
      message(STATUS "Hardening: ${shown} not supported by the compiler")
      return()
    endif()
  endif()
  if(NOT kind STREQUAL LINK)
    add_compile_options("$<${RGB_HARDENING_CONFIGS}:${flags}>")
  endif()
  if(NOT kind STREQUAL COMPILE)
    add_link_options("$<${RGB_HARDENING_CONFIGS}:${flags}>")
  endif()
endfunction()

if(RGB_HARDENING)
  # The fortified calls need optimisation, which these two build types have.
  rgb_hardening_flags(COMPILE "_FORTIFY_SOURCE" -D_FORTIFY_SOURCE=2)
  rgb_hardening_flags(CODE "-f(no-)?stack-protector" -fstack-protector-strong)
  rgb_hardening_flags(CODE "-f(no-)?stack-clash-protection" -fstack-clash-protection)
  rgb_hardening_flags(CODE "-f(no-)?cf-protection" -fcf-protection)
  rgb_hardening_flags(COMPILE "-W(no-)?(error=)?format-security|-Wno-format( |$)" -Wformat
                      -Werror=format-security)
  rgb_hardening_flags(LINK "-z,? *(no)?relro" -Wl,-z,relro)
  rgb_hardening_flags(LINK "-z,? *(now|lazy)" -Wl,-z,now)
endif()
