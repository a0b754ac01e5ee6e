// Text encodings of the web addresses and files the setup exchanges with its
// services: URL encoding and standard Base64.
#pragma once
#include <string>

// Letters, digits, "-", "_", "." and "~" stay; a blank becomes "+"; every other
// byte becomes "%" and two upper-case hexadecimal digits.
std::string UrlEncode(const std::string& text);

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks) of bytes.
std::string Base64Encode(const std::string& bytes);

// Bytes of a standard Base64 text. Decoding stops at the first "=" or at the
// first character outside the alphabet; a last group of two or three
// characters gives one or two bytes, a lone character none.
std::string Base64Decode(const std::string& text);
