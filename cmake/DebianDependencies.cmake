# Run by CPack once it has installed the package's files into its staging folder
# (CPACK_PRE_BUILD_SCRIPTS, data/CMakeLists.txt): the package's library dependencies, read by
# dpkg-shlibdeps (package dpkg-dev) as Debian's own packaging reads them. What the program and
# the platform's libraries link goes into Depends. The accessibility module is loaded only when
# the desktop wants a screen reader, and only if it loads: without ATK, the AT-SPI bridge or
# GLib the program runs and serves no screen reader. So the module's libraries go into
# Recommends, with libdbus-1, which the program loads itself to read the desktop's
# accessibility status, and which is one of them.
set(staging "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB programs RELATIVE "${staging}" "${staging}/usr/bin/*")
file(GLOB platform RELATIVE "${staging}" "${staging}/usr/lib*/rgb-test/platform/*.so")
file(GLOB modules RELATIVE "${staging}" "${staging}/usr/lib*/rgb-test/modules/*.so")
if(NOT programs OR NOT platform OR NOT modules)
  message(FATAL_ERROR "the staging folder ${staging} lacks the program, its libraries or its "
                      "module: ${programs} ${platform} ${modules}")
endif()
list(GET platform 0 platform_library)
get_filename_component(platform_dir "${staging}/${platform_library}" DIRECTORY)

find_program(RGB_SHLIBDEPS dpkg-shlibdeps REQUIRED)
# dpkg-shlibdeps reads the package's name from debian/control and resolves $ORIGIN against the
# folder that holds DEBIAN/; both go again once it has run.
file(WRITE "${staging}/debian/control" "")
file(MAKE_DIRECTORY "${staging}/DEBIAN")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${RGB_SHLIBDEPS} --ignore-missing-info
          -l${platform_dir} -O -dDepends ${programs} ${platform} -dRecommends ${modules}
  WORKING_DIRECTORY "${staging}"
  OUTPUT_VARIABLE found
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
file(REMOVE_RECURSE "${staging}/debian" "${staging}/DEBIAN")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-shlibdeps failed: ${errors}")
endif()

string(REGEX MATCH "shlibs:Depends=([^\n]*)" _ "${found}")
set(depends "${CMAKE_MATCH_1}")
string(REGEX MATCH "shlibs:Recommends=([^\n]*)" _ "${found}")
set(recommends "${CMAKE_MATCH_1}")
if(NOT depends OR NOT recommends)
  message(FATAL_ERROR "dpkg-shlibdeps named no Depends or no Recommends: ${found}")
endif()
# The fonts, loaded by name at run time, are named by the package itself.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${depends}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${recommends}")
