/*
 * Builds a page's address by adding the client parameters, then the campaign parameters (with an
 * empty extra), then the app-from parameter.
 */
#include "setup/page_link.h"

std::string MakePageLink(const std::string& address, const PageLinkParams& params, bool popup,
                         int campaignKind) {
  std::string url = AddClientParams(address, params.machineId, params.email, params.token);
  url = AddCampaignParams(url, params.campaign, popup, campaignKind, std::string());
  return AddAppFromParam(url, params.appFrom);
}
