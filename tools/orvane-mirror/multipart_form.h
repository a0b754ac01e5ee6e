// Taking apart a multipart/form-data body (RFC 7578) as the statistics
// service receives it. Parts are byte strings: uploaded files may hold any
// byte, the delimiter's own characters among them.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct FormPart {
  std::string name;          // from Content-Disposition
  std::string fileName;      // from Content-Disposition; empty for a plain field
  bool hasFileName = false;  // a filename parameter was given (it may be empty)
  std::string contentType;   // the part's Content-Type, empty when absent
  std::string data;
};

// The boundary parameter of a "multipart/form-data" Content-Type value
// (quoted or not); false when the type is another or has no boundary.
bool FormBoundary(const std::string& contentType, std::string& boundary);

// Splits `body` at `boundary` into its parts, in order. False with a reason
// when the body does not follow the format: no opening delimiter, a part
// without its blank line or without a form-data name, or no closing
// delimiter.
bool ParseMultipartForm(const std::string& body, const std::string& boundary,
                        std::vector<FormPart>& parts, std::string& error);
