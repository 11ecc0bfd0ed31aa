// What the platform's libraries export. Each library is built with hidden symbols: a declaration
// marked RGB_PLATFORM_API is its interface, which the program and the tests call through the
// library's symbol table; everything else stays inside the library that has it.
#pragma once

#define RGB_PLATFORM_API __attribute__((visibility("default")))
