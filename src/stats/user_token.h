// The user token: the "token_id" that the last user-information answer
// carried. One process-wide text, written by every query and read by the
// thank-you page and the cookie-token step on other threads.
#pragma once
#include <string>

// A copy of the token; empty until a query has run or when the last answer
// had none.
std::string GetCachedToken();
// Replaces the token (an empty text clears it).
void SetCachedToken(const std::string& token);
