// The download engine's records of one run turned into the mirror lists and
// fallback flags the statistics report.
#pragma once
#include <vector>

#include "download/downloader.h"
#include "stats/mirror_stats.h"

// Fills the two mirror lists and the four fallback flags of `outcome` from
// the downloader's queries after it stopped: every surveyed mirror; every
// used mirror with the kilobytes of the first size record of its host and
// the reasons of the fallback records of its host, each word once, in
// record order, each followed by ",". A flag is set when any record of its
// kind names a used mirror.
void BuildMirrorStats(const std::vector<MirrorRecord>& allMirrors,
                      const std::vector<MirrorRecord>& usedMirrors,
                      const std::vector<UrlSizeRecord>& urlSizes,
                      const std::vector<FallbackUseRecord>& fallbackRecords,
                      DownloadOutcome& outcome);
