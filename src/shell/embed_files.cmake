# Writes a C++ source that holds files as byte arrays, for `cmake -P`.
#   OUTPUT    the source to write
#   ROOT      the folder the embedded paths are relative to
#   FILES     the files, separated by '|'
#   FUNCTION  `table`: defines orvane::embedded_page_assets() with every file;
#             `single`: defines orvane::status_image_png() with the one file
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" files "${FILES}")
list(SORT files)
set(body "// Generated at build time from the files it holds; do not edit.\n")
string(APPEND body "#include \"shell/embedded_files.h\"\n\nnamespace orvane {\nnamespace {\n\n")
set(entries "")
set(index 0)
foreach(file IN LISTS files)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Break the array into lines of 32 bytes so compilers and editors stay comfortable.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
  if(size EQUAL 0)
    set(bytes "0x00")
  endif()
  string(APPEND body "const unsigned char kFile${index}[] = {\n${bytes}};\n\n")
  file(RELATIVE_PATH relative "${ROOT}" "${file}")
  string(APPEND entries "    {\"${relative}\", {kFile${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()

if(FUNCTION STREQUAL "single")
  string(APPEND body "}  // namespace\n\nstd::span<const unsigned char> status_image_png() {\n")
  string(APPEND body "  return {kFile0, sizeof kFile0};\n}\n\n}  // namespace orvane\n")
else()
  if(index EQUAL 0)
    string(APPEND body "}  // namespace\n\nstd::span<const EmbeddedFile> embedded_page_assets() {\n")
    string(APPEND body "  return {};\n}\n\n}  // namespace orvane\n")
  else()
    string(APPEND body "const EmbeddedFile kFiles[] = {\n${entries}};\n\n}  // namespace\n\n")
    string(APPEND body "std::span<const EmbeddedFile> embedded_page_assets() {\n")
    string(APPEND body "  return kFiles;\n}\n\n}  // namespace orvane\n")
  endif()
endif()

# Only touch the output when it changed, so an unchanged page rebuilds nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL body)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${body}")
