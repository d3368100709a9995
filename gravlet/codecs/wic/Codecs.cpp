// Windows: the Windows Imaging Component decodes what the portable readers leave.
#include "gravlet/codecs/Codecs.h"

namespace gravlet {

std::unique_ptr<Decoder> OpenPlatformDecoder(const std::filesystem::path&, const char*,
                                             std::vector<std::uint8_t>&) {
    return nullptr;
}

}  // namespace gravlet
