# The packages of the program this build makes: the Debian package beside the Linux program, the
# portable zip and the installer beside the Windows one.
if(TARGET murello)
  include(MurelloDebPackage)
elseif(WIN32 AND TARGET murello_exe)
  include(MurelloWindowsPackages)
endif()
