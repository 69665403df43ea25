// The source that the precompiled test headers are built with (cmake/Testing.cmake).
