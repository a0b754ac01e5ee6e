// Setting the fields of a package header (install/package_header.h), as the
// packaging lays a package out. The setup only reads headers.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "install/package_header.h"

void SetUninstallerOffset(PackageHeader& header, uint64_t offset);
void SetUninstallerSize(PackageHeader& header, uint32_t size);
void SetArchiveOffset(PackageHeader& header, uint64_t offset);
void SetArchiveSize(PackageHeader& header, uint64_t size);
void SetUninstallerMd5(PackageHeader& header, const std::array<uint8_t, 16>& digest);
// False, the field untouched, when the text and its NUL do not fit or the
// text holds a NUL itself.
bool SetHeaderText(PackageHeader& header, PackageText field, const std::string& text);
