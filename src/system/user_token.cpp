/*
 * Owns one token handle, closing it once when the holder goes.
 */
#include "system/platform_processes.h"
#include "system/privileges.h"

UserToken::~UserToken() { Close(); }

// The source is zeroed, so only one holder ever closes the handle.
UserToken::UserToken(UserToken&& other) noexcept : native_(other.native_) { other.native_ = 0; }

UserToken& UserToken::operator=(UserToken&& other) noexcept {
  if (this != &other) {
    Close();
    native_ = other.native_;
    other.native_ = 0;
  }
  return *this;
}

void UserToken::Close() {
  if (native_ != 0) platform::CloseTokenHandle(native_);
  native_ = 0;
}
