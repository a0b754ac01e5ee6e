/*
 * Splits a multipart/form-data body into named parts and extracts the boundary from a Content-Type
 * value. ParseMultipartForm walks from delimiter to delimiter and passes each part's header block
 * to ParsePartHead, which reads Content-Type and Content-Disposition through HeaderParameters. It
 * keeps the bytes up to the next CR LF-prefixed delimiter as the part's data, unchanged.
 */
#include "multipart_form.h"

#include <cctype>

#include "http_request.h"

namespace {

std::string Lower(std::string text) {
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The parameters after the first ';' of a header value, names in lower case;
// quoted values lose their quotes and backslash escapes.
std::vector<std::pair<std::string, std::string>> HeaderParameters(const std::string& value) {
  std::vector<std::pair<std::string, std::string>> parameters;
  size_t at = value.find(';');
  // A parameter with no '=' before the next ';' is skipped, so in "form-data; x; name=a" only
  // name=a is kept.
  while (at != std::string::npos && at < value.size()) {
    ++at;
    const size_t equals = value.find('=', at);
    const size_t semicolon = value.find(';', at);
    if (equals == std::string::npos || (semicolon != std::string::npos && semicolon < equals)) {
      at = semicolon;
      continue;
    }
    const std::string name = Lower(Trim(value.substr(at, equals - at)));
    size_t cursor = equals + 1;
    while (cursor < value.size() && (value[cursor] == ' ' || value[cursor] == '\t')) ++cursor;
    std::string text;
    if (cursor < value.size() && value[cursor] == '"') {
      for (++cursor; cursor < value.size() && value[cursor] != '"'; ++cursor) {
        // A backslash keeps the next character as it is, so name="a\"b" gives a"b; any text
        // between the closing quote and the next ';' is dropped.
        if (value[cursor] == '\\' && cursor + 1 < value.size()) ++cursor;
        text += value[cursor];
      }
      at = value.find(';', cursor);
    } else {
      const size_t end = value.find(';', cursor);
      text =
          Trim(value.substr(cursor, end == std::string::npos ? std::string::npos : end - cursor));
      at = end;
    }
    parameters.emplace_back(name, text);
  }
  return parameters;
}

bool ParsePartHead(const std::string& head, FormPart& part, std::string& error) {
  bool formData = false;
  size_t start = 0;
  while (start < head.size()) {
    size_t end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(start, end - start);
    // Head lines are split at CR LF, and a last line without one runs to the end of the head.
    start = end + 2;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
      error = "part header without a colon";
      return false;
    }
    const std::string name = line.substr(0, colon);
    const std::string value = Trim(line.substr(colon + 1));
    if (SameHeaderName(name, "Content-Type")) {
      part.contentType = value;
    } else if (SameHeaderName(name, "Content-Disposition")) {
      // The disposition type is the text before the first ';', compared without regard to case; a
      // later Content-Disposition line overrides an earlier one.
      formData = Lower(Trim(value.substr(0, value.find(';')))) == "form-data";
      for (const auto& parameter : HeaderParameters(value)) {
        if (parameter.first == "name") part.name = parameter.second;
        if (parameter.first == "filename") {
          part.fileName = parameter.second;
          part.hasFileName = true;
        }
      }
    }
  }
  // A part needs a form-data disposition with a non-empty name, and a filename alone is not
  // enough.
  if (!formData || part.name.empty()) {
    error = "part without a form-data name";
    return false;
  }
  return true;
}

}  // namespace

bool FormBoundary(const std::string& contentType, std::string& boundary) {
  // The media type before any ';' is compared in lower case, so "Multipart/Form-Data; boundary=x"
  // is accepted.
  if (Lower(Trim(contentType.substr(0, contentType.find(';')))) != "multipart/form-data") {
    return false;
  }
  for (const auto& parameter : HeaderParameters(contentType)) {
    if (parameter.first == "boundary" && !parameter.second.empty()) {
      boundary = parameter.second;
      return true;
    }
  }
  return false;
}

bool ParseMultipartForm(const std::string& body, const std::string& boundary,
                        std::vector<FormPart>& parts, std::string& error) {
  parts.clear();
  // Every delimiter but the first is preceded by CR LF, which belongs to it
  // and not to the part before; a part's data ends only there, so data that
  // holds "--" + boundary without the CR LF in front stays whole.
  const std::string delimiter = "\r\n--" + boundary;
  size_t at = 0;
  // The first delimiter may open the body without its CR LF: with boundary XY the delimiter is the
  // 6 bytes CR LF "--XY", so a body that starts with "--XY" sets at to 4.
  if (body.compare(0, delimiter.size() - 2, delimiter, 2, std::string::npos) == 0) {
    at = delimiter.size() - 2;
  } else {
    const size_t first = body.find(delimiter);
    if (first == std::string::npos) {
      error = "no opening delimiter";
      return false;
    }
    at = first + delimiter.size();  // a preamble before it is ignored
  }
  for (;;) {
    // After a delimiter, "--" marks the closing one, and whatever follows it is ignored.
    if (body.compare(at, 2, "--") == 0) return true;  // the closing delimiter
    // Transport padding, then the line break that ends the delimiter line.
    while (at < body.size() && (body[at] == ' ' || body[at] == '\t')) ++at;
    if (body.compare(at, 2, "\r\n") != 0) {
      error = "delimiter line not ended by CR LF";
      return false;
    }
    at += 2;
    FormPart part;
    const size_t headEnd = body.find("\r\n\r\n", at);
    // A part without headers starts straight with the blank line.
    if (body.compare(at, 2, "\r\n") == 0) {
      error = "part without a form-data name";
      return false;
    }
    if (headEnd == std::string::npos) {
      error = "part head without its blank line";
      return false;
    }
    if (!ParsePartHead(body.substr(at, headEnd - at), part, error)) return false;
    const size_t dataStart = headEnd + 4;
    const size_t next = body.find(delimiter, dataStart);
    if (next == std::string::npos) {
      error = "no closing delimiter";
      return false;
    }
    part.data = body.substr(dataStart, next - dataStart);
    parts.push_back(std::move(part));
    // Parsing resumes right after the delimiter, where either "--" or the padding and CR LF of the
    // next delimiter line follow.
    at = next + delimiter.size();
  }
}
