// The owner of the precompiled header that every test target reuses; it compiles nothing else.
