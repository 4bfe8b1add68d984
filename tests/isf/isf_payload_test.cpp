// The payload of a converted plugin: a round trip, and damage anywhere in it refused cleanly.
#include <gtest/gtest.h>

#include <fstream>

#include "isf/payload.h"

namespace zelto::isf {
namespace {

Payload Sample() {
    Payload payload;
    payload.pluginName = "Glow Lines";
    payload.pluginId = "GL0W";
    payload.bundle.fragmentFileName = "Glow Lines.fs";
    payload.bundle.fragmentText = "/*{\"ISFVSN\": \"2\"}*/\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    payload.bundle.vertexFileName = "Glow Lines.vs";
    payload.bundle.vertexText = "void main() { isf_vertShaderInit(); }\n";
    payload.bundle.images = {{"a.png", std::string("\x89PNG\0\1\2", 7)}, {"b.png", ""}};
    return payload;
}

const std::string kModule = std::string("\x7f" "ELF pretend module bytes\0\0", 27);

void ExpectEqual(const Payload& a, const Payload& b) {
    EXPECT_EQ(a.pluginName, b.pluginName);
    EXPECT_EQ(a.pluginId, b.pluginId);
    EXPECT_EQ(a.bundle.fragmentFileName, b.bundle.fragmentFileName);
    EXPECT_EQ(a.bundle.fragmentText, b.bundle.fragmentText);
    EXPECT_EQ(a.bundle.vertexFileName, b.bundle.vertexFileName);
    EXPECT_EQ(a.bundle.vertexText, b.bundle.vertexText);
    EXPECT_EQ(a.bundle.undefinedBuiltins, b.bundle.undefinedBuiltins);
    ASSERT_EQ(a.bundle.images.size(), b.bundle.images.size());
    for (std::size_t i = 0; i < a.bundle.images.size(); ++i) {
        EXPECT_EQ(a.bundle.images[i].name, b.bundle.images[i].name);
        EXPECT_EQ(a.bundle.images[i].bytes, b.bundle.images[i].bytes);
    }
}

TEST(IsfPayload, RoundTripsAfterAModule) {
    const std::string file = kModule + EncodePayload(Sample());
    Error error;
    const auto payload = DecodePayload(file, error);
    ASSERT_TRUE(payload) << error.message;
    ExpectEqual(*payload, Sample());
}

TEST(IsfPayload, RoundTripsThroughFiles) {
    const auto folder = std::filesystem::temp_directory_path() / "zelto_isf_payload_test";
    std::filesystem::create_directories(folder);
    const auto host = folder / "host.so";
    std::ofstream(host, std::ios::binary) << kModule;
    Error error;
    ASSERT_TRUE(WritePluginWithPayload(host, Sample(), folder / "out.so", error)) << error.OneLine();
    EXPECT_FALSE(std::filesystem::exists(folder / "out.so.partial"));
    const auto payload = ReadPayloadFromFile(folder / "out.so", error);
    ASSERT_TRUE(payload) << error.message;
    ExpectEqual(*payload, Sample());
    {
        // The module's own bytes come first, unchanged. (Closed before the folder is removed:
        // Windows refuses to delete an open file.)
        std::ifstream written(folder / "out.so", std::ios::binary);
        std::string start(kModule.size(), '\0');
        written.read(start.data(), static_cast<std::streamsize>(start.size()));
        EXPECT_EQ(start, kModule);
    }
    // A converted plugin is not a host: converting it again is refused and writes nothing.
    EXPECT_FALSE(WritePluginWithPayload(folder / "out.so", Sample(), folder / "again.so", error));
    EXPECT_NE(error.message.find("already carries a payload"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "again.so"));
    // A module without payload.
    EXPECT_FALSE(ReadPayloadFromFile(host, error));
    EXPECT_NE(error.message.find("no ISF payload"), std::string::npos);
    std::filesystem::remove_all(folder);
}

TEST(IsfPayload, EveryChangedByteIsRefused) {
    const std::string payloadBytes = EncodePayload(Sample());
    const std::string file = kModule + payloadBytes;
    for (std::size_t i = kModule.size(); i < file.size(); ++i) {
        for (const unsigned char flip : {0x01, 0x80, 0xFF}) {
            std::string damaged = file;
            damaged[i] = static_cast<char>(static_cast<unsigned char>(damaged[i]) ^ flip);
            Error error;
            EXPECT_FALSE(DecodePayload(damaged, error)) << "byte " << i;
            EXPECT_FALSE(error.message.empty());
        }
    }
}

TEST(IsfPayload, EveryTruncationIsRefused) {
    const std::string file = kModule + EncodePayload(Sample());
    for (std::size_t size = 0; size < file.size(); ++size) {
        Error error;
        EXPECT_FALSE(DecodePayload(std::string_view(file).substr(0, size), error)) << size;
    }
}

// Bodies with a valid checksum but a broken inside: the reader checks every length itself.
std::string WithFooter(const std::string& body) {
    std::string out = body;
    for (int i = 0; i < 8; ++i) out += static_cast<char>((static_cast<std::uint64_t>(body.size()) >> (8 * i)) & 0xFF);
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : body) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((crc >> (8 * i)) & 0xFF);
    out += kPayloadMagic;
    return out;
}

// The reading of undefined built-ins chosen at conversion (for comparisons) reaches the plugin;
// without one the payload is format 1, as every plugin before it reads.
TEST(IsfPayload, CarriesTheReadingOfUndefinedBuiltins) {
    Payload reference = Sample();
    reference.bundle.undefinedBuiltins = UndefinedBuiltins::AsReference;
    Error error;
    for (const Payload& sent : {Sample(), reference}) {
        const std::string bytes = EncodePayload(sent);
        EXPECT_EQ(bytes[0], sent.bundle.undefinedBuiltins == UndefinedBuiltins::Pinned ? 1 : 2);
        const auto payload = DecodePayload(kModule + bytes, error);
        ASSERT_TRUE(payload) << error.message;
        ExpectEqual(*payload, sent);
    }
}

TEST(IsfPayload, RefusesConsistentlyCheckedButBrokenBodies) {
    const std::string valid = EncodePayload(Sample());
    const std::string body = valid.substr(0, valid.size() - kPayloadFooterSize);
    Error error;
    ASSERT_TRUE(DecodePayload(WithFooter(body), error)) << error.message;  // the helper is right
    auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    };
    const std::string cases[] = {
        u32(3) + body.substr(4),                          // an unknown format version
        u32(2) + body.substr(4),                          // format 2 without its options
        u32(2) + body.substr(4) + u32(2),                 // an option this plugin does not know
        u32(1) + u32(0xFFFFFFF0u),                        // a string longer than the body
        u32(1) + u32(3) + "abc",                          // truncated after the name
        body + "x",                                       // bytes after the end
        u32(1) + u32(0) + body.substr(8),                 // an empty plugin name
    };
    for (const std::string& broken : cases) {
        EXPECT_FALSE(DecodePayload(WithFooter(broken), error));
        EXPECT_FALSE(error.message.empty());
    }
}

}  // namespace
}  // namespace zelto::isf
