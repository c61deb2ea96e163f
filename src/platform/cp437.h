// Code page 437, the PC's character set: conversion to and from UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace miralux::platform {

// Turns a code page 437 byte string into UTF-8. Control bytes pass
// unchanged, but for a NUL byte that keeps a character (see below).
std::string Cp437ToUtf8(std::string_view text);

// Turns UTF-8 into code page 437; a character with no code page 437 form,
// or a malformed sequence, becomes "?".
std::string Utf8ToCp437(std::string_view text);

// The same for a name that must stay whole (a Linux file name, which never
// holds a NUL): a character with no code page 437 form is kept as a NUL byte
// followed by its UTF-8 bytes, which Cp437ToUtf8 turns back into it. A
// malformed sequence still becomes "?".
std::string Utf8ToCp437Keeping(std::string_view text);

}  // namespace miralux::platform
