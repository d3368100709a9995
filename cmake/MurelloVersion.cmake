# The project's version, set once in project(), in every form the program and the packages show:
# "1.4" for the packages, 1.4f for the About box's APP_VERSION, "1.400" (three decimals, as the About
# line prints it) and 1,4,0,0 for the Windows version resource. Targets that show it link
# murello_version and include "MurelloVersion.h".
if(NOT PROJECT_VERSION_MINOR MATCHES "^[0-9]$|^[0-9][0-9]$|^[0-9][0-9][0-9]$")
  message(FATAL_ERROR "The project version needs a minor part of one to three digits: ${PROJECT_VERSION}")
endif()
set(MURELLO_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
# %.3f of major.minor: the minor digits filled up with zeros on the right.
string(SUBSTRING "${PROJECT_VERSION_MINOR}000" 0 3 _decimals)
set(MURELLO_VERSION_DECIMALS ${PROJECT_VERSION_MAJOR}.${_decimals})
set(MURELLO_VERSION_FLOAT ${MURELLO_VERSION}f)
set(MURELLO_VERSION_NUMBERS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
configure_file(${CMAKE_CURRENT_LIST_DIR}/MurelloVersion.h.in ${CMAKE_BINARY_DIR}/generated/MurelloVersion.h @ONLY)
add_library(murello_version INTERFACE)
target_include_directories(murello_version INTERFACE ${CMAKE_BINARY_DIR}/generated)

# The day this version was released: the packages' change log, the AppStream release and the manual
# page show it. Set it anew with the version.
set(MURELLO_RELEASE_DATE 2026-12-22)
# The same day as RFC 2822 wants it (Debian's change log), the weekday by Zeller's congruence.
string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" _date ${MURELLO_RELEASE_DATE})
math(EXPR _y "${CMAKE_MATCH_1}")
math(EXPR _m "1${CMAKE_MATCH_2} - 100")
math(EXPR _d "1${CMAKE_MATCH_3} - 100")
if(_m LESS 3)
  math(EXPR _m "${_m} + 12")
  math(EXPR _y "${_y} - 1")
endif()
math(EXPR _weekday "(${_d} + (13 * (${_m} + 1)) / 5 + ${_y} % 100 + (${_y} % 100) / 4 + (${_y} / 100) / 4 + 5 * (${_y} / 100)) % 7")
set(_weekdays Sat Sun Mon Tue Wed Thu Fri)
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET _weekdays ${_weekday} _wd)
math(EXPR _mi "1${CMAKE_MATCH_2} - 101")
list(GET _months ${_mi} _mn)
set(MURELLO_RELEASE_DATE_RFC2822 "${_wd}, ${CMAKE_MATCH_3} ${_mn} ${CMAKE_MATCH_1} 12:00:00 +0000")
