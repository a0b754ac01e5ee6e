// The address of one of the product's web pages as the setup opens it (the
// thank-you page, the licence and privacy links): the page's address, then
// the client, campaign and origin parameters, in that order.
#pragma once
#include <string>

#include "setup/web_params.h"

// What every page link carries besides its address.
struct PageLinkParams {
  std::string machineId;
  std::string email;  // the registered e-mail; may be empty
  std::string token;  // the cached user token; may be empty
  CampaignInfo campaign;
  std::string appFrom;
};

// `address` with AddClientParams, AddCampaignParams (popup or click, the
// campaign kind, no extra) and AddAppFromParam applied in turn.
std::string MakePageLink(const std::string& address, const PageLinkParams& params, bool popup,
                         int campaignKind);
