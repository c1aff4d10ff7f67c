// Feeds arbitrary bytes to the picture reader picked by the name "f.png".
#include "FuzzPicture.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    return fuzzPictureReader(data, size, "f.png");
}
