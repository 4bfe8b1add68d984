// libFuzzer target for what a converted ISF plugin does with its payload, from the host's first
// request to an instance: decode the payload, parse the shader's document (its header, then its
// IMPORTED images), translate it and compile its pass sizes.
//
// Input format: the first byte picks how the rest is used. Even: the rest is the end of a
// plugin file as it is (footer checks, sizes, checksum). Odd: the rest is a payload body and a
// valid footer is appended, so the body's own reader, and what follows it, get the fuzzer's
// attention instead of the checksum. Run: tools/test-sanitizers.sh.
#include <cstddef>
#include <cstdint>
#include <string>

#include "isf/pass_size.h"
#include "isf/payload.h"
#include "isf/reader.h"
#include "isf/translate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1u) file += zelto::isf::PayloadFooter(file);
    zelto::isf::Error error;
    const auto payload = zelto::isf::DecodePayload(file, error);
    if (!payload) {
        if (error.message.empty()) __builtin_trap();  // every refusal must say why
        return 0;
    }
    const auto document = zelto::isf::ParseDocument(payload->bundle, error);
    if (!document) return 0;
    const auto translation = zelto::isf::Translate(*document, {}, error);
    zelto::isf::PassSizer sizer;
    if (sizer.Compile(*document, error)) {
        for (std::size_t pass = 0; pass < document->passes.size(); ++pass) {
            const auto passSize = sizer.Evaluate(static_cast<int>(pass), 1280, 720,
                                                 std::vector<double>(document->inputs.size(), 0.5));
            if (passSize.width < 1 || passSize.height < 1) __builtin_trap();
        }
    }
    (void)translation;
    return 0;
}
