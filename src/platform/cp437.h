// Code page 437, the PC's character set: conversion to and from UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace miralux::platform {

// Turns a code page 437 byte string into UTF-8. Control bytes pass unchanged.
std::string Cp437ToUtf8(std::string_view text);

// Turns UTF-8 into code page 437; a character with no code page 437 form,
// or a malformed sequence, becomes "?".
std::string Utf8ToCp437(std::string_view text);

}  // namespace miralux::platform
