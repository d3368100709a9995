# Windows codecs: the Windows Imaging Component. Gravlet.dll (import library Gravlet.lib) links the C++
# and thread runtimes statically, so that it imports system DLLs only (checked by a test).
target_link_libraries(gravlet PRIVATE windowscodecs ole32 oleaut32 uuid)
target_link_options(gravlet PRIVATE -static)
set_target_properties(gravlet PROPERTIES OUTPUT_NAME Gravlet PREFIX "" IMPORT_PREFIX "" IMPORT_SUFFIX ".lib")
