// The program's pictures by name (the identifiers of resources/resource_ids.h)
// and scale. The executable carries each one compressed, as a PNG resource of
// type "ART<percent>" ("ART100" at 100 %); a picture is decoded the first
// time it is asked for and kept for the rest of the process, so the painting
// works on ready pixels.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "ui/png_image.h"

class ArtStore {
 public:
  // Picture `id` at `scalePercent`, or null when the executable does not
  // carry it or it does not decode. The picture lives as long as the store.
  const DecodedPicture* Find(int id, int scalePercent = 100);

 private:
  std::mutex lock_;
  // Null entries remember pictures that are missing or broken.
  std::map<std::pair<int, int>, std::unique_ptr<DecodedPicture>> pictures_;
};

// The process's store: the resources it reads never change while it runs.
ArtStore& Artwork();
