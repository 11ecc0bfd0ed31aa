# Run by the build (cmake -P): writes OUTPUT from INPUT with @PROJECT_VERSION@ filled in.
# Usage: cmake -D INPUT=... -D OUTPUT=... -D PROJECT_VERSION=... -P FillVersion.cmake
configure_file(${INPUT} ${OUTPUT} @ONLY)
